/*
 * Runs the modal form that asks for the parameters of a query or report and hands their values to
 * the engine. Attach hooks the form into an engine; on request GetParameters loads the rows, and
 * AcceptParameters creates the controls, binds starting values and opens the dialog. Run then
 * registers the controls' values in the engine's evaluator, validates them, stores the picked ids
 * and binds everything before accepting. A script with a parameter block builds its controls from
 * that block instead, and a rerun can pass without the dialog. Closing without a run sets the
 * engine's Cancel flag.
 */
#include "query/ui/uQueryParamsWindow.h"

#include "docstore/UImportFromSql.h"
#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "entry/UFromListEdit.h"
#include "foundation/uCompany.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "platform/ui/ProgramPrinter.h"
#include "query/ResultGrid.h"
#include "query/UInformationView.h"
#include "query/uCManager.h"
#include "query/uKorvexQuery.h"
#include "query/uTPrinterSettings.h"
#include "query/ui/TypedDateEdit.h"
#include "query/ui/uTPrinterSettingsWindow.h"
#include "query/ui/uCManagerWindow.h"
#include "shell/uGeneralFunctionsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString DateFormat = QStringLiteral("dd/MM/yyyy");

// The buttons take no focus, so a click on one leaves the focus in the field being edited and its
// exit handler does not run. Run and CollectControlValues make up for that by running the exits
// themselves.
QToolButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *Panel(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A date read from a parameter text: dd/MM/yyyy (one-digit day and month allowed); none when it is no date.
QDate DateOf(const QString &text)
{
    QDate d;
    return ReadShortDate(text.trimmed(), d) ? d : QDate();
}

} // namespace

TfrmKorvexQueryParams::TfrmKorvexQueryParams(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmKorvexQueryParams"));
    setModal(true);
    resize(688, 427);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_title = Panel(this, "pnlQueryName", QStringLiteral("Parameters"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(24);
    m_title->setAutoFillBackground(true);
    outer->addWidget(m_title);

    m_menuBar = new QWidget(this);
    m_menuBar->setObjectName(QStringLiteral("pnlMenu"));
    m_menuBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_menuBar);
    bar->setContentsMargins(4, 2, 4, 2);
    QToolButton *bulk = Button(m_menuBar, "SBBulkPost", QStringLiteral("Bulk &Post"));
    QToolButton *preview = Button(m_menuBar, "SBPreview", QStringLiteral("&View Report"));
    QToolButton *print = Button(m_menuBar, "SBPrint", QStringLiteral("&Print"));
    QToolButton *settings = Button(m_menuBar, "sbtnMenu", QStringLiteral("Printer &Settings"));
    QToolButton *option = Button(m_menuBar, "SBoption", QStringLiteral("&Options"));
    QToolButton *invert = Button(m_menuBar, "sbInvSelection", QStringLiteral("&Invert Selection"));
    QToolButton *close = Button(m_menuBar, "SpeedButton4", QStringLiteral("&Close"));
    for (QToolButton *b : {bulk, preview, print, settings, option, invert, close})
        bar->addWidget(b);
    bar->addStretch();
    outer->addWidget(m_menuBar);

    m_options = new QMenu(this);
    m_options->setObjectName(QStringLiteral("PMoptions"));
    for (const char *entry : {"Print in Dos Mode", "Send To File", "Send To File Dos Mode", "Preview in Dos Mode"})
        m_options->addAction(QString::fromLatin1(entry));
    // The report and bulk-post buttons belong to the report runs; a query run shows the view, page set-up and
    // close buttons.
    for (QToolButton *b : {bulk, print, option, invert})
        b->hide();

    auto *middle = new QHBoxLayout;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SBparameters"));
    // The parameter controls are placed by coordinates, not by a layout, so the box keeps a size
    // of its own. CreateParameterControls makes it taller when the rows need it, and the scroll
    // area then scrolls.
    m_scroll->setWidgetResizable(false);
    m_box = new QWidget;
    m_box->setObjectName(QStringLiteral("SBparametersBox"));
    m_box->resize(660, 340);
    m_scroll->setWidget(m_box);
    middle->addWidget(m_scroll, 1);
    auto *multi = new QWidget(this);
    multi->setObjectName(QStringLiteral("pnlMultiselect"));
    multi->hide();
    buildMultiSelectPanel(multi);
    middle->addWidget(multi);
    outer->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    auto *progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("ProgBar"));
    progress->setTextVisible(false);
    progress->setMaximumHeight(12);
    bottom->addWidget(progress, 1);
    bottom->addWidget(Panel(this, "MessagePnl1"));
    bottom->addWidget(Panel(this, "MessagePnl2"));
    outer->addLayout(bottom);
    for (const char *name : {"Heading1", "Heading2", "Heading3"})
        Panel(this, name)->hide();

    // ReportMode is read at the click, so one button serves both kinds of run. For a report the
    // caption is what tells ReportOutput which output was asked for, as with the print button and
    // the option entries; a changed caption changes that argument.
    connect(preview, &QToolButton::clicked, this, Guarded([this, preview] {
        if (ReportMode)
            ReportOutput(preview->text());
        else
            Run();
    }));
    connect(print, &QToolButton::clicked, this, Guarded([this, print] { ReportOutput(print->text()); }));
    connect(bulk, &QToolButton::clicked, this, Guarded([this] { BulkPost(); }));
    for (QAction *entry : m_options->actions())
        connect(entry, &QAction::triggered, this, Guarded([this, entry] { ReportOutput(entry->text()); }));
    connect(close, &QToolButton::clicked, this, Guarded([this] { CancelParameters(); }));
    connect(settings, &QToolButton::clicked, this, Guarded([this] { QueryPrintSettings(false); }));
    connect(invert, &QToolButton::clicked, this, Guarded([this] { InvertSelection(); }));
    connect(option, &QToolButton::clicked, this, Guarded([this, option] { PopupMenuBelow(option, m_options); }));

    ScaleFormToSkin(this);
    applySkin();
}

// The parameter controls would also be deleted by Qt as children of the form, but later, in the
// base destructor, when members such as m_binding are already gone.
TfrmKorvexQueryParams::~TfrmKorvexQueryParams()
{
    FreeParameterControls();
    // The script block's controls go before the builder they call.
    delete m_builderWindow;
}

void TfrmKorvexQueryParams::applySkin()
{
    const TSkin &skin = Skin();
    SetWidgetColours(this, skin.FormColor);
    SetWidgetColours(m_title, skin.TitleBarColor.isValid() ? skin.TitleBarColor : skin.HeadingColor);
    SetWidgetColours(m_menuBar, skin.ToolBarColor);
}

// Makes a new binding for the engine and points the engine's hooks at this form. The old binding
// is replaced after its parent row values were copied, or they would be lost. The hooks capture
// this form, so it must live as long as the engine may call them.
void TfrmKorvexQueryParams::Attach(TKorvexQuery &engine)
{
    m_engine = &engine;
    auto binding = std::make_unique<TQueryParamsBinding>(engine);
    // The values of the row left stay for the next query, whichever engine runs it.
    if (m_binding)
        binding->SetParentRowValues(m_binding->ParentNames(), m_binding->ParentValues());
    m_binding = std::move(binding);
    m_binding->Controls = this;
    engine.OnParameters = [this](TKorvexQuery &e) { GetParameters(e); };
    engine.OnParametersAccepted = [this] { m_binding->RecordParameterValues(); };
    // Grid is copied at the moment of the capture, so a grid assigned to the form after Attach is
    // the one read.
    engine.OnCaptureRowValues = [this] {
        m_binding->Grid = Grid;
        m_binding->CaptureRowValues();
    };
    engine.OnSetAskForParameters = [this](int ask) { SetAskForParameters(ask); };
    engine.OnBindQuery = [this](TQuery &q) { m_binding->BindQueryParameters(q); };
}

// ---------------------------------------------------------------------------------------------------------------
// Accepting the parameters

void TfrmKorvexQueryParams::GetParameters(TKorvexQuery &engine)
{
    // One form can serve several engines; the hooks and the binding are renewed when another
    // engine asks than the one attached.
    if (m_engine != &engine)
        Attach(engine);
    m_binding->LoadParams();
    AcceptParameters(!engine.FirstRun, engine.DrilledDown);
}

// Decides where this run's values come from. A script parameter block comes first and bypasses the
// parameter rows. Otherwise controls are made from the rows and one of three ways is taken:
// document values without a form, the dialog, or, for a rerun that does not ask, the parent row
// and the saved ids. In the dialog way the final values are bound by gatherRunValues while exec()
// is still running, so nothing is left to do after it.
void TfrmKorvexQueryParams::AcceptParameters(bool rerun, bool valuesFromRow)
{
    TKorvexQuery &engine = *m_engine;
    TQueryParamsBinding &b = *m_binding;
    b.Document = Document;
    b.DocumentRow = DocumentRow;
    b.ValuesFromRow = valuesFromRow;
    b.Grid = Grid;
    engine.TraceStep(QStringLiteral("#savelevel#"));
    engine.TraceStep(QStringLiteral("# 1#Accepting Params"));
    // The trace level raised above is brought back by this destructor on every return and on an
    // exception, so the levels stay paired.
    struct Reset
    {
        TKorvexQuery &engine;
        ~Reset() { engine.TraceStep(QStringLiteral("#resetlevel#")); }
    } reset{engine};
    SetBulkPostMode();

    for (const QString &line : engine.ScriptLines())
        if (line.trimmed().compare(QLatin1String("{start parameters}"), Qt::CaseInsensitive) == 0) {
            // The result SQLs keep their brace parts as templates, rebuilt as the block's values are bound.
            b.PrepareResultSQLs();
            BuildScriptParameters();
            if (CompanyHooks().CollapseExplorer)
                CompanyHooks().CollapseExplorer();
            // The block's values are bound after the dialog has closed, and not at all if it was
            // cancelled, since Cancel is set by then.
            exec();
            if (!engine.Cancel)
                BindScriptParameters();
            return;
        }
    if (b.Params().empty()) {
        // A report run needs the form for its output buttons.
        if (m_reportEngine && &engine == m_reportEngine)
            exec();
        return;
    }

    // The controls of this run go on every way out, a failure included.
    struct Free
    {
        TfrmKorvexQueryParams &form;
        ~Free() { form.FreeParameterControls(); }
    } free{*this};
    // The event fires before treeselection is read, so a value its script gives that variable
    // already decides between list and tree in this run.
    engine.FireEvent(QStringLiteral("beforeacceptparameters"));
    m_treeMode = engine.Evaluator().GetVariable(QStringLiteral("treeselection")).compare(QLatin1String("t"),
                                                                                      Qt::CaseInsensitive) == 0;
    b.PrepareResultSQLs();
    if (!(Document && NoForm))
        CreateMultiSelectLists();
    CreateParameterControls();

    // A first run takes this branch in any case; a rerun does so when AskForParameters is set, and
    // otherwise goes on below without a dialog.
    if (!rerun || AskForParameters) {
        if (b.ResultSQLsNeedNoValues() && !b.HasMultiSelect()) {
            // This is looked at when the result SQLs need no values and there is no multi-select
            // list. If the QueryMaster query is not open or lacks the field, the setting stays
            // blank, and a blank setting shows the form.
            TQuery &master = *engine.DefinitionQuery(QStringLiteral("QueryMaster"));
            const QString always = master.Active() && master.HasField(QStringLiteral("AlwaysGetParam"))
                                       ? master.FieldByName(QStringLiteral("AlwaysGetParam")).AsString().trimmed()
                                       : QString();
            const bool skip = always.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0
                              || (always.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 && !AskForParameters);
            // A report run needs the form for its output buttons.
            if (skip && !ReportMode)
                return;
        }
        if (Document && NoForm) {
            b.TakeDocumentValues();
                        return;
        }
        if (CompanyHooks().CollapseExplorer)
            CompanyHooks().CollapseExplorer();
        LayoutParameterRows();
        // The starting values are bound before the dialog opens, and this needs the controls to
        // exist already.
        ApplyDefaultValues();
        exec();
                return;
    }
    // A rerun without the dialog: the parent row's values are taken first, the controls are
    // entered and then left by code, which also validates them, and the ids come from the file
    // because nobody marked anything this time.
    b.TakeParentRowValues();
    ApplyDefaultValues();
    CollectControlValues();
    StoreSelectedValues(true);
    }

// ---------------------------------------------------------------------------------------------------------------
// Controls

const TQueryParamRow &TfrmKorvexQueryParams::paramRow(const QString &name) const
{
    const TQueryParamRow *p = m_binding->FindParam(name);
    if (!p)
        throw Exception(QStringLiteral("Parameter not found : ") + name);
    return *p;
}

// Finds a control by parameter name, ignoring case, and passes over entries whose widget is gone.
// It returns null where paramRow throws. The pointer leads into m_controls, so it must not be kept
// across a change of that vector.
TfrmKorvexQueryParams::ParamControl *TfrmKorvexQueryParams::findControl(const QString &name)
{
    for (ParamControl &c : m_controls)
        if (c.Control && c.Row.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Prefers the SQL stored in QUERYSQL and otherwise builds one from the source table and field. The
// built SQL has the id first; markColumn puts a blank column second, which moves the text to the
// third place, where FillSelectionList looks for it.
QString TfrmKorvexQueryParams::BuildLookupSQL(const TQueryParamRow &param, bool markColumn)
{
    TQuery &q = *m_engine->GetWorkQuery(QStringLiteral("TempQuery"));
    q.Close();
    if (q.DatabaseName().isEmpty())
        q.SetDatabaseName(m_engine->DatabaseName);
    q.SetSQL(QStringLiteral("Select * from QUERYSQL where Querysqlid = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(param.ParamsSqlId);
    q.Open();
    if (!q.Eof()) {
        const QString text = q.FieldByName(QStringLiteral("SqlText")).AsString();
        q.Close();
        return text;
    }
    q.Close();
    // The names come from the design rows: they must name a table and its columns of the company.
    const QString table = param.SourceTable;
    const QString idField = table + QStringLiteral("id");
    const QString &db = m_engine->DatabaseName;
    // Identifiers go into the SQL text and can not be bound, so each must be well formed and exist
    // in the company's schema; otherwise the look-up stops here with the name in the message.
    if (!SqlDialect::IsValidIdent(table) || !SchemaCatalogue::TableExists(db, table))
        throw Exception(QStringLiteral("Invalid name: ") + table);
    for (const QString &column : {idField, param.SourceField})
        if (!SqlDialect::IsValidIdent(column) || !SchemaCatalogue::ColumnExists(db, table, column))
            throw Exception(QStringLiteral("Invalid name: ") + column);
    const QString mark = markColumn ? QStringLiteral(" ' ' Mark, ") : QString();
    const QString field = SqlDialect::quoteIdent(param.SourceField);
    const QString from = QStringLiteral(" From ") + SqlDialect::quoteIdent(table.toUpper()) + QStringLiteral(" order by ")
                         + field;
    // Types n, f and d are selected as they are, since UCase would turn numbers and dates into
    // text. For any other type, table Customer and field Name give, quotes aside: Select
    // Customerid , UCase(Name) AS Name From CUSTOMER order by Name.
    if (QStringLiteral("nfd").contains(param.Type))
        return QStringLiteral("Select ") + SqlDialect::quoteIdent(idField) + QStringLiteral(" ,") + mark + field + from;
    return QStringLiteral("Select ") + SqlDialect::quoteIdent(idField) + QStringLiteral(" ,") + mark
           + QStringLiteral(" UCase(") + field + QStringLiteral(") AS ") + field + from;
}

// Makes a label and a control for each parameter outside the multi-select panel: a look-up, a date
// field or a plain edit, tested in that order, so a date parameter with a list gets the look-up.
// Starting values come from the row drilled from or from what the engine remembers.
void TfrmKorvexQueryParams::CreateParameterControls()
{
    TQueryParamsBinding &b = *m_binding;
    TKorvexEVAL &eval = m_engine->Evaluator();
    const TSkin &skin = Skin();
    int row = 1;
    for (const TQueryParamRow &p : b.Params()) {
        if (p.MultiSelect)
            continue; // the multi-select panel's
        const QString labelName = QStringLiteral("L") + QString::number(p.Id);
        // The label's name carries the parameter id and so shows whether that id already has a
        // control; a repeated row is skipped.
        if (m_box->findChild<QLabel *>(labelName, Qt::FindDirectChildrenOnly))
            continue;
        QString initial = b.ValuesFromRow ? b.Evaluate(p.Name) : m_engine->RememberedValue(p.Name);
        // Nothing remembered yet: the default the designer set.
        if (!b.ValuesFromRow && initial.isEmpty())
            initial = p.DefaultValue;
        const int top = row * 30;

        auto *label = new QLabel(p.Caption, m_box);
        label->setObjectName(labelName);
        label->setGeometry(3, top, 175, 21);
        if (!skin.LabelFont.isEmpty())
            label->setFont(QFont(skin.LabelFont));

        ParamControl pc;
        // The row is copied, so the control's entry does not depend on the binding's own list
        // staying as it is.
        pc.Row = p;
        pc.Label = label;
        if (p.IsLookup()) {
            auto *edit = new TFromListEdit(m_box);
            edit->setObjectName(p.Name);
            edit->DatabaseName = m_engine->DatabaseName;
            // Each look-up keeps a query of its own, named by parameter id, because it stays
            // attached to the control and a shared one would be overwritten by the next look-up.
            TQuery *q = m_engine->GetWorkQuery(QStringLiteral("Psql") + QString::number(p.Id));
            q->Close();
            const QString sql = BuildLookupSQL(p, false);
            q->SetSQL(sql);
            // A brace or a colon means the SQL may depend on other parameters. It is kept as a
            // template, and OpenLookupQuery is called through OnBindQuery when the look-up asks
            // for its rows.
            if (sql.contains(u'{') || sql.contains(u':'))
                b.SetTemplate(*q, sql);
            edit->SetSearchQuery(q);
            edit->SetBorderStyle(true);
            edit->SetColor(skin.InputBoxColor.isValid() ? skin.InputBoxColor : QColor(Qt::white));
            edit->SetCtrl3D(skin.Ctrl3d);
            edit->PrefillSingleRow = true;
            // The control holds the shown text (a name for a numeric key): its own variable is a text, but for
            // dates; the value bound for a number is the selected record id.
            edit->DataType = p.IsDate() ? QChar(u'D') : QChar(u'C');
            edit->Parser = &eval;
            edit->OwnerForm = this;
            edit->FieldCaption = p.Caption;
            if (p.ExprId > 0)
                edit->Expression = b.LoadStoredExpression(p.ExprId);
            if (p.ValidateExprId > 0)
                edit->ValidateExpr = b.LoadStoredExpression(p.ValidateExprId);
            edit->SetText(initial);
            edit->setGeometry(115, top, 121 + 100, 21);
            const QString name = p.Name;
            edit->OnBindQuery = [this](TQuery *query, const QString &field, int) {
                m_binding->OpenLookupQuery(*query, field);
            };
            // While CollectControlValues runs, m_collecting keeps this handler quiet: that method
            // calls lookupControlExit itself and needs its exception to stop the run. At other
            // times a failed check puts the focus back into the field.
            edit->OnAfterExit = [this, name, edit](QWidget *, int &) {
                if (!m_collecting && !RunGuarded([&] { lookupControlExit(name); }))
                    edit->InnerEdit->setFocus();
            };
            pc.Control = edit;
            pc.ControlKind = Kind::Lookup;
        } else if (p.IsDate()) {
            auto *date = new QDateEdit(m_box);
            date->setObjectName(p.Name);
            date->setCalendarPopup(true);
            date->setDisplayFormat(DateFormat);
            date->setGeometry(115, top, 100, 19);
            if (skin.InputBoxColor.isValid())
                SetWidgetColours(date, skin.InputBoxColor, skin.InputTextColor);
            const QDate d = DateOf(initial);
            if (d.isValid())
                date->setDate(d);
            date->installEventFilter(this);
            if (date->findChild<QLineEdit *>())
                date->findChild<QLineEdit *>()->installEventFilter(this);
            MakeDateTypeable(date);
            pc.Control = date;
            pc.ControlKind = Kind::Date;
        } else {
            auto *edit = new TKorvexEdit(m_box);
            edit->setObjectName(p.Name);
            edit->Parser = &eval;
            edit->SetDataType(p.VariableType());
            if (p.VariableType() == u'n')
                edit->SetDecimal(p.Decimals);
            edit->SetDWidth(100);
            edit->setGeometry(115, top, 121 + 50, 21);
            SetWidgetColours(edit, QColor(Qt::white));
            edit->OwnerForm = this;
            edit->FieldCaption = p.Caption;
            // The edit's own validation stays off unless the parameter has a validation
            // expression.
            edit->Validation = false;
            if (p.ExprId > 0)
                edit->Expression = b.LoadStoredExpression(p.ExprId);
            if (p.ValidateExprId > 0) {
                edit->Validation = true;
                edit->ValidateExpr = b.LoadStoredExpression(p.ValidateExprId);
            }
            edit->setText(initial);
            const QString name = p.Name;
            edit->OnAfterExit = [this, name, edit](QWidget *, int &) {
                if (!m_collecting && !RunGuarded([&] { editControlExit(name); }))
                    edit->setFocus();
            };
            pc.Control = edit;
            pc.ControlKind = Kind::Edit;
        }
        label->setVisible(!p.Hidden);
        // Hidden parameters get a control as well, so their defaults, expressions and checks take
        // the same path as those of visible ones.
        pc.Control->setVisible(!p.Hidden);
        m_controls.push_back(pc);
        ++row;
    }
    // After the loop row is one more than the number of controls. Twelve controls give 13 * 30 +
    // 30 = 420 pixels; five give 210, and the minimum of 340 applies.
    m_box->resize(m_box->width(), std::max(340, row * 30 + 30));
}

// Closes the gaps that hidden parameters left, because creation gave them a row too. With three
// parameters, the second hidden, the tops were 30, 60 and 90; here the third moves up to 60,
// sharing that place with the hidden one. The tab order follows the same sequence.
void TfrmKorvexQueryParams::LayoutParameterRows()
{
    int row = 1;
    QWidget *previous = nullptr;
    for (ParamControl &c : m_controls) {
        if (c.Row.MultiSelect || !c.Control)
            continue;
        if (c.Label)
            c.Label->move(c.Label->x(), row * 30);
        c.Control->move(c.Control->x(), row * 30);
        c.Control->setProperty("Tag", row);
        if (previous)
            setTabOrder(previous, c.Control);
        previous = c.Control;
        if (!c.Row.Hidden)
            ++row;
    }
}

// Enters each control by code, in parameter order, and binds the value it then shows. The SQL
// templates are restored first, so values are put into the original text and not into one already
// filled in. Template errors are deferred meanwhile, because until the last parameter is bound
// some values are still lacking; the guard below ends that on any way out.
void TfrmKorvexQueryParams::ApplyDefaultValues()
{
    m_binding->RestoreSQLTemplates();
    m_binding->DeferTemplateErrors = true;
    struct Strict
    {
        TQueryParamsBinding &b;
        ~Strict() { b.DeferTemplateErrors = false; }
    } strict{*m_binding};
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        ParamControl &c = m_controls[i];
        if (c.Row.MultiSelect || !c.Control)
            continue;
        QString value;
        if (auto *edit = qobject_cast<TKorvexEdit *>(c.Control)) {
            edit->RunDoEnter();
            value = edit->text();
        } else if (auto *lookup = qobject_cast<TFromListEdit *>(c.Control)) {
            lookup->RunDoEnter();
            // A numeric look-up binds the record id of the row its text names.
            value = c.Row.LookupGivesId() ? QString::number(ControlRecordId(c.Row.Name), 'g', 15) : lookup->Text();
        } else if (auto *date = qobject_cast<QDateEdit *>(c.Control)) {
            dateControlEnter(c.Row.Name);
            value = date->date().toString(DateFormat);
        }
        const TQueryParamRow row = c.Row;
        m_binding->BindParameter(row.Name, value, true, row.Type);
    }
}

// A parameter passes when its stored expression evaluates to "t", in either case. Any other result
// is itself the message: an expression that returns "End before start" stops with that text. No
// expression, or a blank one, means no check.
void TfrmKorvexQueryParams::validate(const TQueryParamRow &row)
{
    if (row.ValidateExprId <= 0)
        return;
    const QString expression = m_binding->LoadStoredExpression(row.ValidateExprId);
    if (expression.trimmed().isEmpty())
        return;
    TKorvexEVAL &eval = m_engine->Evaluator();
    if (!eval.Evaluate(expression))
        throw Exception(eval.LastError);
    const QString result = eval.Result.toString();
    if (result.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
        throw Exception(result);
}

// The value is registered before the check, because the validation expression reads it through the
// evaluator. Numbers are registered without their separators, while the field keeps showing them.
void TfrmKorvexQueryParams::editControlExit(const QString &name)
{
    m_refilled = false; // the list is filled again with the new value
    const TQueryParamRow &row = paramRow(name);
    ParamControl *c = findControl(name);
    auto *edit = c ? qobject_cast<TKorvexEdit *>(c->Control) : nullptr;
    if (edit) {
        const QChar letter = row.VariableType();
        const QString text = letter == u'n' ? StripSeparators(edit->text()) : edit->text();
        m_engine->Evaluator().RegisterVariable(row.Name, letter, text);
    }
    validate(row);
}

// Registers the chosen record id under the parameter name with "id" added, so a parameter Customer
// gives the variable Customerid. The value under the plain name is registered by
// CollectControlValues.
void TfrmKorvexQueryParams::lookupControlExit(const QString &name)
{
    m_refilled = false; // the list is filled again with the new value
    const TQueryParamRow &row = paramRow(name);
    ParamControl *c = findControl(name);
    if (auto *lookup = c ? qobject_cast<TFromListEdit *>(c->Control) : nullptr)
        m_engine->Evaluator().RegisterVariable(row.Name + QStringLiteral("id"), u'n',
                                               QString::number(lookup->SelectedId(), 'g', 15));
    validate(row);
}

// Sets the date from the parameter's expression each time the field is entered; without an
// expression the date stays. A blank result is an error, while a text that is no date gives the
// fixed fallback date below.
void TfrmKorvexQueryParams::dateControlEnter(const QString &name)
{
    const TQueryParamRow &row = paramRow(name);
    ParamControl *c = findControl(name);
    auto *date = c ? qobject_cast<QDateEdit *>(c->Control) : nullptr;
    if (!date || row.ExprId <= 0)
        return;
    const QString result = m_binding->EvaluateStoredExpression(row.ExprId);
    if (result.trimmed().isEmpty())
        throw Exception(QStringLiteral("Invalid Expression ") + row.Caption);
    // Ten characters are the length of dd/MM/yyyy, so "05/03/2024 00:00:00" is read as
    // "05/03/2024" and the time is dropped.
    const QDate d = DateOf(result.trimmed().left(10));
    date->setDate(d.isValid() ? d : QDate(1977, 3, 4));
}

void TfrmKorvexQueryParams::dateControlExit(const QString &name)
{
    m_refilled = false; // the list is filled again with the new value
    const TQueryParamRow &row = paramRow(name);
    ParamControl *c = findControl(name);
    if (auto *date = c ? qobject_cast<QDateEdit *>(c->Control) : nullptr)
        m_engine->Evaluator().RegisterVariable(row.Name, u'd', date->date().toString(DateFormat));
    validate(row);
}

// Leaves every control by code and registers its final value. The exit handlers are called
// directly, not through the guard, so a failed validation throws out of here and the caller gets
// no further. m_collecting keeps the controls' own OnAfterExit from doing the same work a second
// time.
void TfrmKorvexQueryParams::CollectControlValues()
{
    m_collecting = true;
    struct Done
    {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_collecting};
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        const ParamControl c = m_controls[i];
        if (c.Row.MultiSelect || !c.Control)
            continue;
        const bool hidden = c.Row.Hidden;
        QString value;
        if (auto *edit = qobject_cast<TKorvexEdit *>(c.Control)) {
            // A hidden field is not visited by the user, so it is entered here first and its
            // default can take account of values typed meanwhile.
            if (hidden)
                edit->RunDoEnter();
            edit->RunDoExitUnchecked();
            // Every edit is validated at the run, so a value typed without leaving the field is checked too.
            editControlExit(c.Row.Name);
            value = edit->text();
        } else if (auto *lookup = qobject_cast<TFromListEdit *>(c.Control)) {
            if (hidden)
                lookup->RunDoEnter();
            lookup->RunDoExitUnchecked();
            lookupControlExit(c.Row.Name);
            value = c.Row.LookupGivesId() ? QString::number(ControlRecordId(c.Row.Name), 'g', 15) : lookup->Text();
        } else if (auto *date = qobject_cast<QDateEdit *>(c.Control)) {
            if (hidden)
                dateControlEnter(c.Row.Name);
            dateControlExit(c.Row.Name);
            value = date->date().toString(DateFormat);
        }
        const QChar letter = c.Row.VariableType();
        // For a look-up that gives an id this puts the id, not the shown name, under the
        // parameter's name. Expressions evaluated from here on see the same value that is bound.
        m_engine->Evaluator().RegisterVariable(c.Row.Name, letter, letter == u'n' ? StripSeparators(value) : value);
    }
}

// The widgets are deleted at once and not through deleteLater: a label still waiting in m_box
// would be found by its name in the next CreateParameterControls, and that parameter would get no
// control. An entry whose widget is already gone holds null, which delete ignores.
void TfrmKorvexQueryParams::FreeParameterControls()
{
    for (ParamControl &c : m_controls) {
        delete c.Label.data();
        delete c.Control.data();
    }
    m_controls.clear();
}

// Takes the lines of the parameter block out of the script and lets the builder make its controls
// from them. The builder shares the engine's evaluator, so the block's expressions and the query
// see the same variables.
void TfrmKorvexQueryParams::BuildScriptParameters()
{
    const QStringList block = m_engine->TakeScriptBlock(QStringLiteral("{start parameters}"), QStringLiteral("{end parameters}"));
    m_builder = std::make_unique<TCManager>();
    m_builder->DatabaseName = m_engine->DatabaseName;
    m_builder->QueryOwner = this;
    m_builder->Evaluator = &m_engine->Evaluator();
    m_builder->Definition = block;
    delete m_builderWindow;
    m_builderWindow = new TCManagerWindow(*m_builder, this, m_box);
    // A check list's "string" selection stands for its items in the IView's SQL.
    m_binding->ListValues = [this](const QString &name) -> std::optional<QStringList> {
        // Returning nullopt means the name is no check list with a text selection, and the caller
        // has to treat it as an ordinary value. The builder is looked up at each call, not when
        // the hook is set.
        const TProps *p = m_builder ? m_builder->FindProps(name) : nullptr;
        if (!p || p->Kind != TCControlKind::CheckList || p->TableMode())
            return std::nullopt;
        return TCManager::SelectionItems(m_builder->Value(p->Name), p->Delimit);
    };
    m_builderWindow->Build();
}

void TfrmKorvexQueryParams::BindScriptParameters()
{
    if (!m_builder)
        return;
    for (const auto &p : m_builder->PropsList())
        m_binding->BindParameter(p->Name, m_builder->Value(p->Name), false, p->TypeLetter());
}

// The view button for a query run. A typed date that is refused keeps the form open. The script
// control that still has the focus is left by code first, since the click did not take the focus
// away. accept() comes last, so an exception while gathering leaves the dialog open for a
// correction.
void TfrmKorvexQueryParams::Run()
{
    if (!TakeTypedDates(m_box))
        return;
    // The value of the control being edited is taken as leaving it would take it.
    if (m_builderWindow && QApplication::focusWidget())
        if (TProps *p = m_builderWindow->PropsOf(QApplication::focusWidget()))
            m_builderWindow->Exit(*p);
    QueryPrintSettings(true);
    m_engine->Cancel = false;
    gatherRunValues();
    accept();
}

void TfrmKorvexQueryParams::gatherRunValues()
{
    // A date typed and not yet taken is taken now; one that is no date (already refused) runs nothing.
    if (!TakeTypedDates(m_box))
        throw Exception(QString());
    m_engine->OnRowsCounted = [](int) {};
    // Order matters: collecting registers and validates the values, and a failure there stops
    // before the selected ids are stored and the parameters bound.
    CollectControlValues();
    StoreSelectedValues(false);
    m_binding->BindAllParameters();
    m_binding->RecordNonQueryParams();
}

void TfrmKorvexQueryParams::CancelParameters()
{
    m_engine->Cancel = true;
    reject();
}

// Reads the query's print settings from its QUERYMASTER row into m_printerSettings. With apply
// they go to the program's printer and nothing is saved; without it the settings window opens and,
// if confirmed, the row is updated. A blank or unreadable measure counts as 0 and an unreadable
// number of copies as 1.
bool TfrmKorvexQueryParams::QueryPrintSettings(bool apply, bool nativePrint)
{
    // The row is read at every call, so an edit takes effect at the next output without reopening the IView.
    TQuery q(this, m_engine->DatabaseName);
    q.SetSQL(QStringLiteral("SELECT * FROM QUERYMASTER WHERE QUERYNAME = :Q"));
    q.ParamByName(QStringLiteral("Q")).SetAsString(m_engine->QueryName().toLower().trimmed());
    q.Open();
    if (q.Eof())
        throw EDatabaseError(QStringLiteral("Query not found"));
    auto text = [&q](const char *field) { return q.FieldByName(QString::fromLatin1(field)).AsString(); };
    auto number = [&text](const char *field) {
        bool ok = false;
        const double value = text(field).trimmed().toDouble(&ok);
        return ok ? value : 0.0;
    };
    auto settings = std::make_unique<TPrinterSettings>();
    settings->ShowPrinterDialog = text("SHOWDIALOG").trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
    settings->PaperSize = text("PaperSizeNEW");
    settings->PaperSource = text("Source");
    settings->Orientation = text("OrientationNEW");
    bool copiesRead = false;
    const int copies = text("NoOfCopies").trimmed().toInt(&copiesRead);
    settings->Copies = copiesRead ? copies : 1;
    settings->CustomWidth = number("PWidth");
    settings->CustomLength = number("PHEIGHT");
    settings->TopMargin = number("TOP");
    settings->BottomMargin = number("BOTTOM");
    settings->LeftMargin = number("PLEFT");
    settings->RightMargin = number("PRIGHT");
    settings->Caption = QStringLiteral("Print Settings for- ") + text("QUERYNAME");
    // The id and the dialog flag are taken before the query is closed and reused for the UPDATE.
    // The returned flag is thus the one stored at the start, even if the user changes it in the
    // window.
    const qint64 id = q.FieldByName(QStringLiteral("QUERYMASTERID")).AsInteger();
    const bool showDialog = settings->ShowPrinterDialog;
    q.Close();
    m_printerSettings = std::move(settings);
    TPrinterSettings &s = *m_printerSettings;

    if (apply) {
        ApplyToPrinter(s, ProgramPrinter(), nativePrint);
        return showDialog;
    }
    if (!ShowSettings(s))
        return showDialog;
    // TOP is a reserved word in SQL, so that column stands in brackets. The row is found by its
    // id, and BindParams has to supply each of the other named parameters.
    q.SetSQL(QStringLiteral("UPDATE QUERYMASTER SET PAPERSIZENEW = :paper, OrientationNEW = :orientation, "
                            "PWIDTH = :width, PHEIGHT = :length, SHOWDIALOG = :dialog, SOURCE = :source, [TOP] = :top, "
                            "PLEFT = :left, PRIGHT = :right, BOTTOM = :bottom, NOOFCOPIES = :copies "
                            "WHERE QUERYMASTERID = :id"));
    s.BindParams(q);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ExecSQL();
    return showDialog;
}

// ---------------------------------------------------------------------------------------------------------------
// The controls for the binding

IParameterControls::Kind TfrmKorvexQueryParams::ControlKind(const QString &name)
{
    const ParamControl *c = findControl(name);
    return c ? c->ControlKind : Kind::None;
}

QString TfrmKorvexQueryParams::ControlText(const QString &name)
{
    ParamControl *c = findControl(name);
    if (!c)
        return {};
    if (auto *edit = qobject_cast<TKorvexEdit *>(c->Control))
        return edit->text();
    if (auto *lookup = qobject_cast<TFromListEdit *>(c->Control))
        return lookup->Text();
    if (auto *date = qobject_cast<QDateEdit *>(c->Control))
        return date->date().toString(DateFormat);
    return {};
}

// Gives the id of the record a look-up stands for, or 0 when there is none. A chosen id is used
// directly; a text without one is searched in the look-up's open query, and a blank text returns
// the id as it is, which is 0.
double TfrmKorvexQueryParams::ControlRecordId(const QString &name)
{
    ParamControl *c = findControl(name);
    auto *lookup = c ? qobject_cast<TFromListEdit *>(c->Control) : nullptr;
    if (!lookup)
        return 0;
    if (lookup->SelectedId() != 0 || lookup->Text().trimmed().isEmpty())
        return lookup->SelectedId();
    // A text given without choosing a row (a default, a value shown by the binding): the row it names.
    TQuery *q = lookup->SearchQuery();
    // The search needs an open query with the id in the first field and the text in the second, as
    // BuildLookupSQL returns them without a mark column.
    if (!q || !q->Active() || q->FieldCount() < 2)
        return 0;
    return q->Locate(q->FieldNames().at(1), lookup->Text(), TQuery::CaseInsensitive) ? q->Fields(0).AsFloat() : 0;
}

// Puts a value into the control as the binding gives it. A numeric look-up gets an id and shows
// the text of that row; an id not found, or a text that is no date for a date field, leaves the
// control unchanged.
void TfrmKorvexQueryParams::ShowControlValue(const QString &name, const QString &value)
{
    ParamControl *c = findControl(name);
    if (!c)
        return;
    if (auto *edit = qobject_cast<TKorvexEdit *>(c->Control))
        edit->setText(value);
    else if (auto *lookup = qobject_cast<TFromListEdit *>(c->Control)) {
        if (!c->Row.LookupGivesId()) {
            lookup->SetText(value);
            return;
        }
        // The value of a numeric look-up is a record id: the look-up shows the row of that id.
        TQuery *q = lookup->SearchQuery();
        bool isNumber = false;
        const double id = value.toDouble(&isNumber);
        if (isNumber && q && q->Active() && q->FieldCount() >= 2 && q->Locate(q->FieldNames().at(0), id)) {
            lookup->SetText(q->Fields(1).AsString());
            // With the id set, ControlRecordId returns it directly and does not search by text,
            // which matters when two records have the same name.
            lookup->SetSelectedId(id);
        }
    }
    else if (auto *date = qobject_cast<QDateEdit *>(c->Control)) {
        const QDate d = DateOf(value);
        if (d.isValid())
            date->setDate(d);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Events

bool TfrmKorvexQueryParams::eventFilter(QObject *watched, QEvent *event)
{
    // The focus is the moment a waiting list is filled, since the other parameters can have been
    // entered by then. The event itself goes on to the widget.
    if ((watched == m_msParam || watched == m_tree) && event->type() == QEvent::FocusIn) {
        RunGuarded([this] { MSParamEnter(); });
    } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
        return true; // the tree is marked through its menu, double clicks and the search row
    } else if ((watched == m_treeCombo || (m_treeCombo && watched == m_treeCombo->lineEdit()))
               && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter finds the node and toggles it in one step; without a hit nothing is toggled,
            // so the node that was current keeps its state. The key is consumed here and does not
            // reach the dialog.
            RunGuarded([this] {
                if (FindNode())
                    ToggleSelectedNode();
            });
            return true;
        }
    }
    // A date field and its inner line edit are both watched. The parent lookup leads from the line
    // edit to its date field, and the tests on watched below make the handlers run for the field's
    // own focus events, not a second time for the line edit.
    QWidget *w = qobject_cast<QWidget *>(watched);
    auto *date = qobject_cast<QDateEdit *>(w);
    if (!date && w)
        date = qobject_cast<QDateEdit *>(w->parentWidget());
    if (!date)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == date)
            RunGuarded([&] { dateControlEnter(date->objectName()); });
        break;
    case QEvent::FocusOut:
        // A date that fails its validation takes the focus back, as the other kinds of control do
        // in OnAfterExit.
        if (watched == date && !RunGuarded([&] { dateControlExit(date->objectName()); }))
            date->setFocus();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the form up to date each time it is shown, as one form serves many runs. ArrangePanels
// comes after SetModeButtons, so its choice for the invert button is the last word, and the form
// is centred once the panel has its width.
void TfrmKorvexQueryParams::showEvent(QShowEvent *event)
{
    if (m_engine) {
        TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
        if (master.Active() && !master.Eof())
            m_title->setText(master.FieldByName(QStringLiteral("QueryName")).AsString());
    }
    if (m_reportEngine)
        m_reportEngine->IndexPage = ReadIndexPageFlag();
    SetModeButtons();
    ArrangePanels();
    CentreOnScreen(this);
    QDialog::showEvent(event);
}

// Closing without an accepted result counts as a cancel, so AcceptParameters does not bind the
// script block's values after exec() returns.
void TfrmKorvexQueryParams::closeEvent(QCloseEvent *event)
{
    // Without a border the form closes only through its buttons; Alt+F4 counts as "&Close".
    if (m_engine && result() != QDialog::Accepted)
        m_engine->Cancel = true;
    // The panel's nodes and ids go with the form.
    m_tree->clear();
    m_ids.reset();
    QDialog::closeEvent(event);
}

// QDialog answers Escape with reject(), which would end exec() without CancelParameters setting
// Cancel, and the run would go on as if it had been accepted. The key is therefore swallowed here.
void TfrmKorvexQueryParams::keyPressEvent(QKeyEvent *event)
{
    // The form closes through its buttons only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
