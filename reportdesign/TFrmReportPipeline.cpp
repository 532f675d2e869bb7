// The IView designer's store-and-reload pipeline: opening a stored IView, gathering, numbering and binding the
// parameters, the save (reconcile the components with what the SQLs produce, store through the definition writer,
// reload and run into the grid), the edit snapshot, and the reference check behind "Validate".
#include "reportdesign/TFrmReport.h"

#include "designer/DesignerKeys.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/SQL.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/UMessage.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/RolledBackRun.h"
#include "platform/TQuery.h"
#include "reportdesign/PrmFieldWindow.h"
#include "reportdesign/ReportGridNew.h"
#include "reportdesign/URKorvexQuery.h"
#include "repository/UStoreProperty.h"
#include "repository/UStoreQuery.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <exception>

namespace {

// Flags such as DynamicParam, NonQueryParam and Hidden hold text rather than a bool, so code in
// this file that sets them uses these two words.
const QString True = QStringLiteral("True");
const QString False = QStringLiteral("False");

// The test date of parameters without a value: 20 August 1894.
const QDate TestDate(1894, 8, 20);

// Asks only that both characters occur somewhere; their order is not checked.
bool Braced(const QString &text)
{
    return text.contains(u'{') && text.contains(u'}');
}

// Compares without regard to case, which QStringList::contains does not do by default.
bool ContainsName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What lies between a text's first "{" and the "}" after it; a text without braces stays whole.
QString BracedPart(QString text)
{
    // For "Sales {region} of {year}" the removal leaves "region} of {year}" and the cut at the
    // first "}" leaves "region". Removing first matters: a "}" that stands before the "{" is gone
    // by the time the closing one is looked for.
    const qsizetype open = text.indexOf(u'{');
    if (open >= 0)
        text.remove(0, open + 1);
    const qsizetype close = text.indexOf(u'}');
    if (close >= 0)
        text.truncate(close);
    return text;
}

// The test value of a parameter without a value of its own, by its type letter: for an SQL parameter "n" 0, "f" 1,
// "d" the test date, any other letter "04031977"; for a function SQL's parameter the same but "c" an empty text and
// no value for other letters.
void BindTestValue(TParam &param, QChar letter, bool function)
{
    // The letters n, f and d are tested first because both kinds of SQL share them. After that, a
    // function SQL's parameter with a letter other than "c" passes through all branches and is
    // left untouched.
    if (letter == u'n')
        param.SetAsInteger(0);
    else if (letter == u'f')
        param.SetAsFloat(1);
    else if (letter == u'd')
        param.SetAsDate(TestDate);
    else if (!function)
        param.SetAsString(QStringLiteral("04031977"));
    else if (letter == u'c')
        param.SetAsString(QString());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Opening

void TFrmReport::OpenIView(const QString &name)
{
    // Set before the load and tested again before the first run: if it has been cleared in
    // between, the query is not run and the grid is not shown here.
    NoLoadErrors = true;
    // The stored IView's edit is ended as not accepted before its components are read.
    EndIViewEdit(name, false);
    Loading = true;
    Components.clear();
    Selection.clear();
    UsedNames.clear();
    DocumentList.clear();
    CreateGridAndEngine();
    OpenInspector();
    PlaceWindows();

    // Loading of components is switched on for this one call only. The later runs go through the
    // same engine with it off and work on the components the designer already holds.
    Engine->LoadComponents = true;
    Engine->SetQueryName(name);
    Engine->LoadComponents = false;
    if (!Header)
        throw Exception(QStringLiteral("IView not found: ") + name);
    PlaceLoadedButtons();
    OpenInspector();
    Engine->UseEngineOpen = ShowsWithRecord();

    // The test also collects the parameters of each SQL. SQLs that only feed parameters and
    // function SQLs are left out of the binding. A parameter without a field throws here, outside
    // the try below, so the opening is abandoned.
    if (HasParameterizedSQL())
        for (TSQL *sql : All<TSQL>(ReportKind::SQL))
            if (!ReportFlagOn(sql->ForParams) && !ReportFlagOn(sql->FunctionSQL))
                BindSQLParameters(sql);
    LayOutParameters();
    if (NoLoadErrors) {
        // An SQL that no longer runs has been named in the engine's warning; the IView opens all the same, so
        // that it can be mended.
        try {
            Engine->RunQuery();
            Grid->Reload();
            PlaceColumns();
        } catch (const Exception &e) {
            if (!e.Message().isEmpty())
                MessageDlg(e.Message(), TMsgDlgType::mtWarning, mbOK);
        }
        Grid->show();
    }
    ShowHeaderTexts();
    Loading = false;
    Header->ApplyFactor = [this] { Grid->ApplyFactor(); };
    Header->OnFactorChange = [this] { ShowFactor(); };
    Grid->Factor = Header->Factor;
    // The two hooks differ: a needed run gathers if necessary, evaluates the expressions and binds
    // the values before it stores and shows, while showing the report goes straight to the
    // unconfirmed save.
    Header->OnRunNeeded = [this] { GatherAndShow(); };
    Header->OnShowReport = [this] { SaveIView(false); };
    // This turns to the parameter page as its last step, so the report page has to be selected
    // after it, not before.
    AssignParam1Click();
    PgReport->setCurrentWidget(TSReportDefinition);
    PlaceHeaderPanel();
    // The SQL texts just read are the stored ones: only a later edit changes them.
    SQLChanged = false;
    // What the writer would make of the components now is what the designer did not change.
    TStoreQuery::RememberOpened(Components);
}

bool TFrmReport::ShowsWithRecord() const
{
    return Header && ReportLetter(Header->ShowWithRecord.trimmed()) == u't';
}

// Gives the grid its column objects by ColumnNo. A column numbered -1 has no place and is skipped,
// as is one beyond 100 or beyond the columns the grid has now.
void TFrmReport::PlaceColumns()
{
    if (!Grid)
        return;
    for (TReportCol *c : All<TReportCol>(ReportKind::Column))
        if (c->ColumnNo >= 0 && c->ColumnNo <= 100 && c->ColumnNo < Grid->Grid().ColCount())
            Grid->SetColumnModel(c->ColumnNo, c);
}

// Braces count as parameters because the text put in their place may bring some.
bool TFrmReport::HasParameterizedSQL()
{
    // The loop does not stop at the first hit: CollectParameters must run for each SQL, since
    // callers rely on the refreshed lists.
    bool any = false;
    for (TSQL *sql : All<TSQL>(ReportKind::SQL)) {
        sql->CollectParameters();
        if (!sql->Query().ParamNames().isEmpty() || Braced(sql->SQLText))
            any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------------------------------------------
// Parameters

void TFrmReport::AssignParam1Click()
{
    // The order is fixed: the marks are reset, the walk clears them for parameters in use, and
    // numbering and layout then handle only those. ParamsGathered lets GatherAndShow skip its own
    // gathering.
    ResetMarks();
    GatherParameters();
    NumberParameters();
    LayOutParameters();
    PgReport->setCurrentWidget(TSPrmDefinition);
    PlaceHeaderPanel();
    ParamsGathered = true;
}

// Marks everything as left over until a walk finds it again. For a parameter, IsPresent true means
// "not found in use yet", and false means in use; Unmatched does the same for columns. A parameter
// that has an expression and is not a query parameter counts as in use at once.
void TFrmReport::ResetMarks()
{
    for (TReportComponent *c : std::as_const(Components)) {
        if (c->Kind() == ReportKind::Column) {
            static_cast<TReportCol *>(c)->Unmatched = 1;
        } else if (c->Kind() == ReportKind::Parameter) {
            auto *p = static_cast<TPrmField *>(c);
            p->IsPresent = p->QryParam || p->Expression.isEmpty();
        }
    }
}

// Matches the parameter components with the names the SQLs use, and creates the ones that are
// missing. Gathering (accepting false) prepares the parameter page; accepting runs during the
// save, after the SQLs were opened, and treats each name found as a query parameter unless a
// utility SQL uses it.
void TFrmReport::walkParameters(bool accepting)
{
    for (TSQL *sql : All<TSQL>(ReportKind::SQL)) {
        // An SQL without text ends the walk; the closing pass does not run either.
        if (sql->SQLText.trimmed().isEmpty())
            return;
        // The parameters of a function SQL are filled from columns, so no parameter field is made
        // for them.
        if (ReportFlagOn(sql->FunctionSQL))
            continue;
        sql->CollectParameters();
        const QStringList queryParams = sql->Query().ParamNames();
        const bool utility = ReportFlagOn(sql->UtilSQL);
        for (const QString &name : std::as_const(sql->Parameters)) {
            auto *p = static_cast<TPrmField *>(FindComponent(name, ReportKind::Parameter));
            if (p) {
                p->IsPresent = false;
                if (!accepting)
                    p->QryParam = true;
            } else {
                p = NewParamField();
                // In a System IView the refusal has been shown; the walk ends without a message of its own.
                if (!p)
                    throw Exception(QString());
                CreateComponent(p, name);
                p->Name = name;
                p->SetCaption(name);
                if (!accepting)
                    RenameComponent(QString(), name);
                if (OnParamAdded)
                    OnParamAdded(p);
                p->QryParam = true;
                // The name was collected for the SQL but is not among the parameters of the query
                // itself. While gathering, such a new field is made dynamic and hidden and is not
                // counted as a query parameter.
                if (!accepting && !ContainsName(queryParams, name)) {
                    p->DynamicParam = True;
                    p->QryParam = false;
                    p->NonQueryParam = False;
                    p->Hidden = True;
                }
            }
            if (accepting)
                p->QryParam = true;
            // Comes last so that it overrides the QryParam set above, for new and existing fields
            // alike.
            if (utility) {
                p->QryParam = false;
                p->NonQueryParam = True;
            }
        }
    }
    // Parameters that no query feeds would otherwise stay marked as left over, and numbering and
    // layout would pass them by. Those with an expression are kept in use here, and when
    // accepting, multiselect ones too.
    for (TPrmField *p : All<TPrmField>(ReportKind::Parameter))
        if (!p->QryParam && (!p->Expression.isEmpty() || (accepting && ReportFlagOn(p->Multiselect))))
            p->IsPresent = false;
}

void TFrmReport::GatherParameters()
{
    walkParameters(false);
}

void TFrmReport::AcceptParameters()
{
    walkParameters(true);
}

// Gives the parameter's own order if it is above 0, otherwise its place among the panels in use.
// With panels A (in use), B (left over) and C (in use, order 0), asking for C counts 3 panels and
// 1 left over, which gives 2. Without a panel of that name the result is -1.
int TFrmReport::ParameterPosition(const QString &name) const
{
    int count = 0;
    int present = 0;
    for (QObject *child : ParamArea->children()) {
        auto *control = qobject_cast<TPrmFieldWindow *>(child);
        if (!control)
            continue;
        TPrmField &p = control->Field();
        ++count;
        if (p.IsPresent)
            ++present;
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.PrmOrder > 0 ? p.PrmOrder : count - present;
    }
    return -1;
}

void TFrmReport::NumberParameters()
{
    const QList<TPrmField *> params = All<TPrmField>(ReportKind::Parameter);
    // Parameters in use first take their order from their panel; those without a panel come out as
    // -1.
    for (TPrmField *p : params)
        if (!p->IsPresent)
            p->PrmOrder = ParameterPosition(p->Name);
    int max = 0;
    for (TPrmField *p : params)
        max = std::max(max, p->PrmOrder);
    // The rest are appended behind the highest order. With orders 1, 3 and -1 the last one becomes
    // 4. The maximum also covers left-over parameters, so an appended number does not collide with
    // theirs.
    for (TPrmField *p : params)
        if (p->PrmOrder < 0 && !p->IsPresent)
            p->PrmOrder = ++max;
}

void TFrmReport::LayOutParameters()
{
    for (TPrmField *p : All<TPrmField>(ReportKind::Parameter)) {
        if (p->IsPresent)
            continue;
        // A multiselect parameter with no items yet gets them from its SQL first, before its panel
        // is moved and laid out.
        if (ReportFlagOn(p->Multiselect)) {
            if (p->CheckItems.isEmpty() && p->ParamSQLPointer)
                p->ValidateParamSQL();
            MoveParameterPanel(p, true);
            p->ApplyLayout(true);
        } else {
            MoveParameterPanel(p, false);
            p->MultiLayout = false;
            // Each order step is 30 pixels. With the third heading ending at 100, order 2 lands at
            // 2 * 30 + 100 + 2 = 162.
            p->Top = p->PrmOrder * 30 + H3Bottom() + 2;
            p->Left = 5;
            p->Width = 250;
            placeParameter(p);
        }
        if (QWidget *control = ParameterControl(p))
            control->show();
    }
}

void TFrmReport::EvaluateParameterExpressions()
{
    const QList<TPrmField *> params = All<TPrmField>(ReportKind::Parameter);
    // The upper bound for the order numbers visited below: two SQLs, one block and three
    // parameters give 6 passes. Going by PrmOrder lets an expression use the values of parameters
    // with a lower order, which have been registered by then.
    const qsizetype n = All<TSQL>(ReportKind::SQL).size() + All<TReportBlock>(ReportKind::Block).size() + params.size();
    TEVAL &eval = Engine->Evaluator();
    for (int k = 1; k <= n; ++k)
        for (TPrmField *p : params) {
            if (p->PrmOrder != k)
                continue;
            // An expression that does not evaluate leaves the parameter's value as it was.
            if (!p->Expression.isEmpty() && eval.Evaluate(p->Expression))
                p->SetParamValue(eval.Result.toString());
            // Registered whether or not there is an expression, so that later ones can refer to
            // plain values too. A parameter without a type is registered as character.
            const QChar letter = ReportLetter(p->DataType);
            eval.RegisterVariable(p->Name, letter.isNull() ? QChar(u'c') : letter, p->ParamValue);
        }
}

// Gives each parameter of the SQL its field's value or, if that is blank, a test value, so that
// the query can be opened at design time. The same pointer is returned, null included.
TSQL *TFrmReport::BindSQLParameters(TSQL *sql)
{
    if (!sql)
        return sql;
    if (ReportFlagOn(sql->FunctionSQL)) {
        BindFunctionSQLParameters(sql);
        return sql;
    }
    TQuery &q = sql->Query();
    // The resolved text must be in the query before its parameter names are read, because the
    // inserted part can add or remove parameters.
    if (Braced(sql->SQLText))
        q.SetSQL(sql->ResolveDynamicPart(sql->SQLText));
    for (const QString &name : q.ParamNames()) {
        auto *p = static_cast<TPrmField *>(FindComponent(name, ReportKind::Parameter));
        // The exception leaves through the callers: GatherAndShow, for one, then never reaches its
        // save.
        if (!p) {
            SBPanel1->clear();
            throw Exception(QStringLiteral("No Field has been created For \"") + name + QStringLiteral("\" "));
        }
        const QChar letter = ReportLetter(p->DataType);
        TParam &param = q.ParamByName(name);
        // A value of blanks only counts as no value. Numbers are converted from text, while an
        // entered date is passed on as text; only the test value is set as a date.
        if (!p->ParamValue.trimmed().isEmpty()) {
            if (letter == u'n' || letter == u'f')
                param.SetAsFloat(TextToFloat(p->ParamValue));
            else
                param.SetAsString(p->ParamValue);
        } else {
            BindTestValue(param, letter, false);
        }
    }
    return sql;
}

// Here the parameter names are looked up among the columns. A column carries no value at this
// point, so just its data type is used to choose a test value.
void TFrmReport::BindFunctionSQLParameters(TSQL *sql)
{
    TQuery &q = sql->Query();
    for (const QString &name : q.ParamNames()) {
        auto *c = static_cast<TReportCol *>(FindComponent(name, ReportKind::Column));
        if (!c) {
            SBPanel1->clear();
            throw Exception(QStringLiteral("No column has been created For \"") + name + QStringLiteral("\" "));
        }
        BindTestValue(q.ParamByName(name), ReportLetter(c->DataType), true);
    }
}

void TFrmReport::GatherAndShow()
{
    if (!ParamsGathered) {
        ShowStatus(QString(), QStringLiteral("Getting All Parameters...."));
        GatherParameters();
        NumberParameters();
    }
    // The expressions must be evaluated before the binding, which reads the ParamValue they set.
    // The run itself is the save with save false, which stores the components and then shows them.
    ShowStatus(QString(), QStringLiteral("Evaluating Expressions...."));
    EvaluateParameterExpressions();
    ShowStatus(QString(), QStringLiteral("Accepting Param Values...."));
    for (TSQL *sql : All<TSQL>(ReportKind::SQL))
        if (!ReportFlagOn(sql->ForParams))
            BindSQLParameters(sql);
    SaveIView(false);
}

void TFrmReport::SQLParametersChanged()
{
    // The query parameters are dropped first, so that the gathering creates fields for what the
    // SQLs use now.
    DropQueryParameters();
    AssignParam1Click();
}

// ---------------------------------------------------------------------------------------------------------------
// The save pipeline

void TFrmReport::SaveReportClick()
{
    SaveIView(true);
}

void TFrmReport::LeaveParameterFocus()
{
    if (Selection.isEmpty() || Selection.first()->Kind() != ReportKind::Parameter)
        return;
    // Moving the focus makes a parameter's editor lose it, so that it can finish its input before
    // the save reads the components. If ReportName already has the focus, setting it again would
    // change nothing, hence H1.
    if (ReportName->hasFocus())
        H1->setFocus();
    else
        ReportName->setFocus();
}

// Reconciles, stores, reloads and runs the IView, both for a real save (save true) and for merely
// showing it. The result tells whether all steps went through; saved is kept apart because the
// store can succeed and the run after it fail. Exceptions caught here end in the status panel and
// a message instead of reaching the caller.
bool TFrmReport::SaveIView(bool save)
{
    ShowStatus(QString(), QStringLiteral("Ordering Report Controls...."));
    OrderControls();
    LeaveParameterFocus();
    bool ok = false;
    bool saved = false;
    QString failure;
    try {
        ShowStatus(QString(), QStringLiteral("Preparing to Save...."));
        // Without any parameterized SQL, all query parameters are marked as left over, and
        // FinishColumns deletes them. Otherwise the marks from the last gathering or showing stay
        // in force.
        if (!HasParameterizedSQL())
            ResetMarks();
        ShowStatus(QString(), QStringLiteral("Opening all SQLs...."));
        // Has to come before the columns are collected, which reads the OutputFields of each SQL.
        OpenAllSQLs();
        ShowStatus(QString(), QStringLiteral("Accepting Params...."));
        AcceptParameters();
        ShowStatus(QString(), QStringLiteral("Retreving all output columns...."));
        CollectOutputColumns();
        FinishColumns();
        ShowStatus(QString(), QStringLiteral("Storing Report...."));
        // Two IViews of one name cannot be told apart: a name another IView holds is not stored.
        if (!TargetMode && !IViewNameFree(DesignDatabase(), Header->Caption, Header->StoredName))
            throw Exception(QStringLiteral("Invalid IView Name"));
        // Must precede StoreIView, which clears SQLChanged on a real save.
        if (save && SQLChanged)
            Header->ReportTransId.clear();
        StoreIView(save);
        // Reached only when the store succeeded: a failed one throws, so the next attempt asks for
        // the snapshot again.
        SnapshotPending = false;
        saved = save;

        ShowStatus(QString(), QStringLiteral("Retriving Report...."));
        Grid->show();
        if (TargetMode)
            Engine->DatabaseName = TargetDatabase;
        // The engine works on the designer's own list, and with loading off SetQueryName does not
        // build a second set of components.
        Engine->Components = &Components;
        Engine->LoadComponents = false;
        Engine->SetQueryName(Header->Caption);
        Engine->UseEngineOpen = ShowsWithRecord();
        Grid->setUpdatesEnabled(false);
        try {
            Grid->ClearCells();
            ShowStatus(QString(), QStringLiteral("Opening all SQLs...."));
            Engine->RunQuery();
            Grid->Reload();
        } catch (...) {
            // Without this, a failing query would leave the grid frozen, as updates were switched
            // off above.
            Grid->setUpdatesEnabled(true);
            throw;
        }
        Grid->setUpdatesEnabled(true);
        // Reading the stored SQL texts back is no change of them.
        if (save)
            SQLChanged = false;
        PgReport->setCurrentWidget(TSReportDefinition);
        PlaceHeaderPanel();
        ShowStatus(QString(), QStringLiteral("Preparing to show...."));
        MarkAfterShow();
        ok = true;
    } catch (const Exception &e) {
        failure = e.Message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!ok) {
        SBPanel1->setText(failure);
        MessageDlg(failure, TMsgDlgType::mtWarning, mbOK);
    }
    ShowStatus(QString(), QString());
    // A save the user asked for says that it went through, as the document save does; the writer's own window
    // closes unseen on success. A copy says nothing here, and a later step that failed does not undo the store.
    if (saved && !TargetMode)
        ShowMessage(QStringLiteral("IView ") + Header->Caption.trimmed() + QStringLiteral(" Saved Successfully"));
    return ok;
}

void TFrmReport::OpenAllSQLs()
{
    // The opening of every SQL is a design-time run: whatever the SQLs change is rolled back once their fields and
    // rows have been read.
    const RolledBackRun run(DesignDatabase());
    for (TSQL *sql : All<TSQL>(ReportKind::SQL)) {
        if (ReportFlagOn(sql->FunctionSQL))
            continue;
        ShowStatus(QString(), QStringLiteral("Opening SQL - ") + sql->QueryName);
        sql->OpenSQL(true);
    }
}

// A column with an expression and no SQL also answers for a field of its name, so no second column
// is made for that field. Otherwise the SQL must match: two SQLs that both return AMOUNT have a
// column each.
TReportCol *TFrmReport::FindColumn(const QString &name, const TSQL *sql) const
{
    for (TReportCol *c : All<TReportCol>(ReportKind::Column))
        if (c->ColumnName.compare(name, Qt::CaseInsensitive) == 0 &&
            (c->OwnerSQL == sql || (!c->OwnerSQL && !c->Expression.isEmpty())))
            return c;
    return nullptr;
}

TReportCol *TFrmReport::UnboundColumn(const QString &name) const
{
    for (TReportCol *c : All<TReportCol>(ReportKind::Column))
        if (!c->OwnerSQL && c->Expression.isEmpty() && c->ColumnName.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TFrmReport::CollectOutputColumns()
{
    // Computed columns come from no SQL, so no field below would be certain to clear their mark;
    // they are matched up front.
    for (TReportCol *c : All<TReportCol>(ReportKind::Column))
        if (!c->Expression.isEmpty() && !c->OwnerSQL)
            c->Unmatched = 0;
    for (TSQL *sql : All<TSQL>(ReportKind::SQL)) {
        if (ReportFlagOn(sql->ForParams) || ReportFlagOn(sql->FunctionSQL) || ReportFlagOn(sql->UtilSQL))
            continue;
        const QList<TSelectedFields> fields = sql->OutputFields;
        for (const TSelectedFields &f : fields) {
            const QChar letter = ReportLetter(f.DataType);
            const QString type = letter == u'n'   ? QStringLiteral("Numeric")
                                 : letter == u'd' ? QStringLiteral("Date/Time")
                                                  : QStringLiteral("Character");
            if (TReportCol *c = FindColumn(f.Name, sql)) {
                c->Unmatched = 0;
                continue;
            }
            // A column added by hand in the grid and named after this SQL's field is that field's column: it is
            // bound to the SQL and takes the field's type, so that no second column is made for the field.
            if (TReportCol *c = UnboundColumn(f.Name)) {
                // The old name is kept because RenameComponent needs both. A column "Amount" bound
                // to an SQL named "Sales" becomes "Sales.Amount".
                const QString oldName = c->FullName;
                c->OwnerSQL = sql;
                c->FullName = sql->QueryName + u'.' + c->ColumnName;
                RenameComponent(oldName, c->FullName);
                c->SetDataType(type);
                c->Unmatched = 0;
                continue;
            }
            TReportCol *c = NewColumn(f.Name, f.DataType, sql, f.Width);
            CreateComponent(c);
            c->SetDataType(type);
        }
    }
}

// Finds where the user has placed a column, not counting unmatched ones to its left: with column 2
// unmatched, the one in grid column 4 gets 3. It also copies the width from the grid into the
// column. The first and last grid columns are not searched, and -1 means the column is not in the
// grid.
int TFrmReport::GridPosition(const QString &name, const TSQL *sql)
{
    const ResultGrid &cells = Grid->Grid();
    if (cells.ColCount() < 3)
        return -1;
    int unmatched = 0;
    for (int col = 1; col <= cells.ColCount() - 2; ++col) {
        TReportCol *c = Grid->ColumnModel(col);
        if (!c)
            continue;
        if (c->ColumnName.compare(name, Qt::CaseInsensitive) == 0 && c->OwnerSQL == sql) {
            c->SetColumnWidth(cells.ColWidth(col));
            return col - unmatched;
        }
        if (c->Unmatched)
            ++unmatched;
    }
    return -1;
}

// Relies on CollectOutputColumns having cleared Unmatched for what the SQLs still return. It
// numbers the columns, then deletes the columns and parameters that are no longer used.
void TFrmReport::FinishColumns()
{
    const QList<TReportCol *> columns = All<TReportCol>(ReportKind::Column);
    for (TReportCol *c : columns) {
        if (c->QueryColsId == 0)
            c->QueryColsId = GenerateTimeKey();
        c->SetColumnNo(c->Unmatched ? -1 : GridPosition(c->ColumnName, c->OwnerSQL));
    }
    int max = 0;
    for (TReportCol *c : columns)
        max = std::max(max, c->ColumnNo);
    // One walk over a copy: a deletion does not make the walk skip the next object.
    const QList<TReportComponent *> walk = Components;
    for (TReportComponent *o : walk) {
        // Deleting one component can take others out of the list. This compares pointers only, so
        // an object that is gone is not touched.
        if (!Components.contains(o))
            continue;
        if (o->Kind() == ReportKind::Column) {
            auto *c = static_cast<TReportCol *>(o);
            // Columns new to the grid go behind the highest number: 1, 2 and -1 become 1, 2 and 3.
            // An unmatched column is deleted only if it has no expression.
            if (c->ColumnNo == -1 && !c->Unmatched)
                c->SetColumnNo(++max);
            else if (c->Unmatched && c->Expression.isEmpty())
                DeleteComponent(c, false);
        } else if (o->Kind() == ReportKind::Parameter) {
            auto *p = static_cast<TPrmField *>(o);
            // Still marked after AcceptParameters, so no SQL walked there uses this query
            // parameter any more.
            if (p->IsPresent && p->QryParam)
                DeleteComponent(p, false);
        }
    }
}

// Sets up a writer with the designer's state, for storing and for ending an edit. RealSave is the
// kind of the last successful store; StoreIView replaces it with its own argument.
void TFrmReport::bindStore(TStoreProperty &store) const
{
    store.Owner = m_dm;
    store.CopyToMode = TargetMode;
    store.DatabaseName = DesignDatabase();
    store.IViewObjects = Components;
    store.SnapshotWanted = SnapshotPending;
    store.RealSave = RealSave;
}

void TFrmReport::StoreIView(bool save)
{
    TStoreProperty store;
    bindStore(store);
    store.RealSave = save;
    TFrmMessage progress(this);
    store.Progress = &progress;
    if (!store.SaveQuery(Header->StoredName, Header->Folder)) {
        SBPanel1->clear();
        // The writer has shown its error already.
        throw Exception(QString());
    }
    // The writer gets the name the IView was stored under, so this changes only after success.
    // After renaming "Sales" to "Orders", this save still passes "Sales" and the next one
    // "Orders".
    Header->StoredName = Header->Caption;
    RealSave = save;
    if (save)
        SQLChanged = false;
}

// Sets the marks for the next save: all columns and parameters count as left over until its walks
// find them again. It has to follow the save's own steps, which depend on the previous marks.
void TFrmReport::MarkAfterShow()
{
    for (TReportComponent *o : std::as_const(Components)) {
        if (o->Kind() == ReportKind::Column) {
            auto *c = static_cast<TReportCol *>(o);
            c->Unmatched = 1;
            if (c->ColumnNo >= 0 && c->ColumnNo <= 100 && c->ColumnNo < Grid->Grid().ColCount())
                Grid->SetColumnModel(c->ColumnNo, c);
        } else if (o->Kind() == ReportKind::Parameter) {
            static_cast<TPrmField *>(o)->IsPresent = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The edit snapshot

void TFrmReport::EndIViewEdit(const QString &name, bool accepted)
{
    // The name is trimmed and lowered to match what the statement does with the stored one. An
    // IView that is not stored yet has no edit to end, so an empty result simply returns.
    TQuery q(nullptr, DesignDatabase());
    q.SetSQL(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE Trim(LCase(QUERYNAME)) = :name"));
    q.ParamByName(QStringLiteral("name")).SetAsString(name.trimmed().toLower());
    q.Open();
    if (q.Eof())
        return;
    const qint64 id = q.Fields(0).AsInteger();
    q.Close();
    TStoreProperty store;
    bindStore(store);
    store.EndQueryEdit(accepted, id);
}

// ---------------------------------------------------------------------------------------------------------------
// Validate

QString TFrmReport::CheckReferences() const
{
    // The two lists run in parallel: each name has its message at the same index, and both are
    // always changed together.
    QStringList names;
    QStringList messages;
    // A name is taken once, so if several places refer to it, only the first is reported.
    const auto plain = [&](const QString &name, const QString &message) {
        if (!name.isEmpty() && !names.contains(name)) {
            names << name;
            messages << message;
        }
    };
    const auto braced = [&](const QString &text, const QString &message) {
        const QString part = BracedPart(text);
        if (!part.isEmpty() && !names.contains(part)) {
            // The "$" marks a reference that came from a caption or heading, so that it can be
            // checked against the parameters below.
            names << u'$' + part;
            messages << part + message;
        }
    };
    for (TReportComponent *c : Components) {
        switch (c->Kind()) {
        case ReportKind::Report: {
            const auto *h = static_cast<const TReport *>(c);
            if (h->GroupColumn)
                plain(h->GroupColumn->FullName,
                      h->GroupColumn->FullName + QStringLiteral(" is refering to GorupField of Report,which is not available"));
            // The headings are read from the edit fields, so text typed but not yet stored is
            // checked as well.
            braced(H1->text(), QStringLiteral(" is refering to Heading1 of Report,which is not available"));
            braced(H2->text(), QStringLiteral(" is refering to Heading2 of Report,which is not available"));
            braced(H3->text(), QStringLiteral(" is refering to Heading3 of Report,which is not available"));
            break;
        }
        case ReportKind::Block: {
            const auto *b = static_cast<const TReportBlock *>(c);
            const QString tail = b->Caption + QStringLiteral(",which is not available");
            braced(b->HeaderCaption, QStringLiteral(" is refering to HeadingCaption of ReportBlock ") + tail);
            braced(b->FooterCaption, QStringLiteral(" is refering to FooterCaption of ReportBlock ") + tail);
            braced(b->OpeningCaption, QStringLiteral(" is refering to OpeningCaption of ReportBlock ") + tail);
            braced(b->ClosingCaption, QStringLiteral(" is refering to ClosingCaption of ReportBlock ") + tail);
            plain(b->CaptionColumn, b->CaptionColumn + QStringLiteral(" is refering to CaptionColumn of ReportBlock ") + tail);
            break;
        }
        case ReportKind::SQL: {
            const auto *s = static_cast<const TSQL *>(c);
            const QString tail = s->QueryName + QStringLiteral(",which is not available");
            plain(s->RelationField, s->RelationField + QStringLiteral(" is refering to RelationField of SQL ") + tail);
            plain(s->PrimaryField, s->PrimaryField + QStringLiteral(" is refering to PrimaryField of SQL ") + tail);
            plain(s->SecondaryField, s->SecondaryField + QStringLiteral(" is refering to SecondaryField of SQL ") + tail);
            break;
        }
        default:
            break;
        }
    }
    const QList<TReportCol *> columns = All<TReportCol>(ReportKind::Column);
    const QList<TPrmField *> params = All<TPrmField>(ReportKind::Parameter);
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const QString upper = names[i].toUpper();
        bool satisfied = false;
        for (const TReportCol *c : columns)
            satisfied = satisfied || c->ColumnName.toUpper() == upper;
        // The "$" is skipped before comparing: "$region" becomes "$REGION", and "REGION" then
        // matches a parameter named Region.
        if (names[i].contains(u'$'))
            for (const TPrmField *p : params)
                satisfied = satisfied || p->Name.toUpper() == upper.mid(1);
        if (satisfied) {
            names.removeAt(i);
            messages.removeAt(i);
        }
    }
    // Only unresolved references are left; an empty text means that none was found.
    return messages.join(u'\n');
}
