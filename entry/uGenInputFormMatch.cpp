// The entry window's sub-forms and group maps: which sub-form a grid cell or an action invokes and whether it may
// open, the sub-form window for a row, sub-forms popped up row by row, the parent keys of sub-form rows, the total
// checks at saving; one group-matching object per group map of the type, its match form per row, its check and
// save inside the document's save and its removal with the document.
#include "entry/uGenInputForm.h"

#include "docstore/UApprovalManager.h"
#include "docstore/uMatchDoc.h"
#include "docstore/uProvideLink.h"
#include "docstore/uStoreData.h"
#include "docstore/uValidate.h"
#include "entry/EntryHooks.h"
#include "entry/UKorvexGrid.h"
#include "entry/USubformMain.h"
#include "entry/UTDM.h"
#include "entry/UTprovidedata.h"
#include "entry/uCallSubForm.h"
#include "entry/uICManager.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QApplication>
#include <QDialog>

#include <cmath>

// Ties sub-forms and group maps to the entry window. The sub-form methods share the cursor of the
// SubFormdef query: LocateSubFormDefinition or a loop puts it on a definition, and the helpers
// read whichever row it stands on, so code that moves it must put it back. Group maps live in this
// state, filled by LoadMatchDefinitions, with Current naming the one last worked on. For a save,
// ValidateSubForms drops old snapshots, ValidateGroupMaps takes new ones before it saves each map,
// and RestoreMatches puts them back.
struct TFRMGenInputForm::MatchState
{
    struct Entry
    {
        // The matchname of the definition row, which FindMatchDoc compares with a caption.
        QString Name;
        std::unique_ptr<TMatchDoc> Doc;
    };
    // Owns the maps. Each sits behind a unique_ptr, so raw pointers to it stay valid while the
    // vector grows.
    std::vector<Entry> Docs;
    // Not owned; points into Docs and is null until a map is loaded or picked.
    TMatchDoc *Current = nullptr;
    // The entries as the running save found them, put back when it rolls back.
    std::vector<TMatchSnapshot> Snapshots;
    // Kept here because the presenter set by ApplyShowSubForm fills and reuses this one object for
    // its requests.
    TCallSubForm SubForms;

    // The global current map is reset first if it is one of these, otherwise it would point to a
    // destroyed object once Docs is emptied.
    void Clear()
    {
        for (const Entry &e : Docs)
            if (CurrentGroupMap() == e.Doc.get())
                SetCurrentGroupMap(nullptr);
        Docs.clear();
        Current = nullptr;
        Snapshots.clear();
    }
    ~MatchState() { Clear(); }
};

namespace {

// A column the query does not have reads as empty text instead of failing.
QString Text(TQuery *q, const char *name)
{
    const QString column = QString::fromLatin1(name);
    return q->HasField(column) ? q->FieldByName(column).AsString() : QString();
}

// A column the query does not have reads as 0, which callers take as no expression or no frame.
double Number(TQuery *q, const char *name)
{
    const QString column = QString::fromLatin1(name);
    return q->HasField(column) ? q->FieldByName(column).AsFloat() : 0;
}

// Ignores case and outer blanks, so " Qty" equals "qty". Two empty texts are also the same, which
// lets an empty InvokeField match an empty column name.
bool Same(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A Boolean column read as the text it shows: "t" for true.
bool IsTrue(TQuery *q, const char *name)
{
    const QString column = QString::fromLatin1(name);
    if (!q->HasField(column))
        return false;
    // A native Boolean is used directly; other types are compared as text, where "t", "true" and
    // "1" count as true in either case.
    const QVariant v = q->FieldByName(column).Value();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("1");
}

// Moves to the first row from the start that answers true; the query is left on it.
template <class Pred>
bool Seek(TQuery *q, Pred pred)
{
    // When no row answers true the query is left at its end, so a caller that still needs a row
    // must move it again.
    for (q->First(); !q->Eof(); q->Next())
        if (pred())
            return true;
    return false;
}

void GoToRecord(TQuery *q, int recNo)
{
    // Record numbers start at 1: for 3 the cursor goes to the first row and then two steps on. A
    // number past the end stops at the end.
    q->First();
    for (int i = 1; i < recNo && !q->Eof(); ++i)
        q->Next();
}

// An amount in ten-thousandths, rounded.
qint64 Currency(double value)
{
    // Whole numbers let totals be compared exactly: 12.34567 becomes 123457.
    return std::llround(value * 10000.0);
}

TKorvexGrid *GridOfWidget(QWidget *w)
{
    // The walk starts with the widget itself, so both a grid and an editor inside it lead to the
    // grid.
    for (; w; w = w->parentWidget())
        if (auto *g = qobject_cast<TKorvexGrid *>(w))
            return g;
    return nullptr;
}

// The control with the focus: the application's, else the window's own focus child, which keeps it while a modal
// window that just closed hands the activation back.
QWidget *FocusedControl(QWidget *window)
{
    QWidget *w = QApplication::focusWidget();
    return w ? w : window->focusWidget();
}

} // namespace

TFRMGenInputForm::MatchState &TFRMGenInputForm::Matches()
{
    // Created on first use. The deleter is supplied here, where MatchState is a complete type.
    // Methods that only need existing maps test m_matchState instead, so they do not create the
    // state.
    if (!m_matchState)
        m_matchState = std::unique_ptr<MatchState, void (*)(MatchState *)>(new MatchState,
                                                                             [](MatchState *s) { delete s; });
    return *m_matchState;
}

TQuery *TFRMGenInputForm::SubFormSet() const
{
    // Null stands for no data module, no such query or a closed one; callers need just this one
    // test.
    TQuery *q = m_tdm ? m_tdm->FindQuery(QStringLiteral("SubFormdef")) : nullptr;
    return q && q->Active() ? q : nullptr;
}

TKorvexGrid *TFRMGenInputForm::GridOfFrame(int frameNo) const
{
    // A frame that is not a grid gives null, which callers handle as a single row numbered 1.
    return m_manager ? qobject_cast<TKorvexGrid *>(m_manager->GetFrame(frameNo)) : nullptr;
}

// -- Sub-forms -------------------------------------------------------------------------------------------------------

void TFRMGenInputForm::ApplyShowSubForm()
{
    if (!m_links || !m_manager)
        return;
    // The outer commas let a type be found as a whole item: "A,B" becomes ",a,b,", in which ",b,"
    // matches.
    m_links->ShowSubFormTypes =
        u',' + m_manager->Evaluator().GetVariable(QStringLiteral("showsubform")).trimmed().toLower() + u',';
    m_links->SubFormPresenter = [this](const TTargetSubForms &request) {
        // The same object serves successive requests, so all four fields are set again before the
        // sub-forms are shown.
        TCallSubForm &call = Matches().SubForms;
        call.Validator = request.Validator;
        call.Store = request.Store;
        call.SubFormRows = request.SubFormRows;
        call.DocumentIsNew = request.DocumentIsNew;
        call.ShowSubForms();
    };
}

// Leaves the query on the definition it picks. With several definitions the order is: same frame
// and column, same column in any frame, next column if that definition has InvokeOnChange, first
// definition of the frame, and last the caption as name. The order decides which definition wins
// when several fit.
bool TFRMGenInputForm::LocateSubFormDefinition(TKorvexGrid *grid, const QString &caption)
{
    TQuery *set = SubFormSet();
    if (!set)
        throw Exception(QStringLiteral("SubForm is not assigned"));
    const QString frame = grid ? QString::number(grid->FrameNo) : QString();
    QString column, nextColumn;
    if (grid && grid->Col() >= 0 && grid->Col() < grid->ColCount()) {
        column = grid->GetColumnName(grid->Col());
        // On the last column there is no next one, so the column itself stands in.
        nextColumn = grid->Col() + 1 < grid->ColCount() ? grid->GetColumnName(grid->Col() + 1) : column;
    }
    bool found = false;
    // A single definition is taken whatever the frame, column or caption; an empty set gives
    // false.
    if (set->RecordCount() < 2) {
        set->First();
        found = set->RecordCount() == 1;
    } else if (Seek(set, [&] { return Same(Text(set, "InvokeFrame"), frame) && Same(Text(set, "InvokeField"), column); })) {
        found = true;
    } else {
        const bool frameRow = Seek(set, [&] { return Same(Text(set, "InvokeFrame"), frame); });
        // The record number is remembered because the searches that follow move the cursor away
        // from this row.
        const int frameRecord = frameRow ? set->RecNo() : 0;
        if (!column.trimmed().isEmpty() && Seek(set, [&] { return Same(Text(set, "InvokeField"), column); }))
            found = true;
        else if (!nextColumn.trimmed().isEmpty()
                 && Seek(set, [&] { return Same(Text(set, "InvokeField"), nextColumn) && IsTrue(set, "InvokeOnChange"); }))
            found = true;
        else if (frameRow) {
            GoToRecord(set, frameRecord);
            found = true;
        } else {
            found = Seek(set, [&] { return Same(Text(set, "Name"), caption); });
        }
    }
    if (found && m_manager) {
        // RefreshInvokeTotal later sums this frame and column, so both must come from the
        // definition just found.
        m_manager->SubFormFrameNo = int(Number(set, "FrameNo"));
        m_manager->SubFormTotalField = Text(set, "ValidateColumn1");
    }
    return found;
}

// The current definition's ControlExprn: above 0 and answering "t".
bool TFRMGenInputForm::SubFormCondition() const
{
    TQuery *set = SubFormSet();
    const qint64 id = set ? qint64(Number(set, "ControlExprn")) : 0;
    if (id <= 0)
        return false;
    TKorvexEVAL &eval = m_manager->Evaluator();
    // Result is read only after a successful evaluation; a failed one refuses the sub-form.
    return eval.Evaluate(m_manager->LoadExpression(id)) && eval.Result.toString().toLower() == QLatin1String("t");
}

// For a grid the definition is located first and a miss throws. For another control the condition
// is tested on the row the query already stands on.
bool TFRMGenInputForm::IsSubFormAllowed(QWidget *control, const QString &caption)
{
    if (auto *grid = qobject_cast<TKorvexGrid *>(control))
        if (!LocateSubFormDefinition(grid, caption))
            throw Exception(QStringLiteral("Invoke field or Invoke frame is wrong"));
    if (!SubFormSet())
        throw Exception(QStringLiteral("SubForm is not assigned"));
    return SubFormCondition();
}

// Finds the definition for the focused control, tests its condition, then shows the form with row
// as the parent row. Refusals and errors end the call before the form is shown. With sameColumn
// false, an InvokeOnChange definition may name the column after the focused one.
void TFRMGenInputForm::InvokeSubForm(int row, const QString &caption, bool sameColumn)
{
    QWidget *focused = FocusedControl(this);
    if (!focused || !m_manager || !m_store)
        return;
    Trace(QStringLiteral("# 1#Invoking Sub form ") + caption);
    TKorvexGrid *grid = GridOfWidget(focused);
    try {
        // With a grid this also moves the definition cursor, so the definition's columns can only
        // be read after it.
        if (!IsSubFormAllowed(grid ? grid : focused, caption)) {
            Trace(QStringLiteral("#level=0#"));
            return;
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
        return;
    }
    TQuery *set = SubFormSet();
    const QString queryName = Text(set, "Queryname");
    // An empty caption, as passed by PopSubFormRows, falls back to the definition's own name.
    const QString name = caption.trimmed().isEmpty() ? Text(set, "Name") : caption;
    const bool invokeOnChange = IsTrue(set, "InvokeOnChange");
    {
        auto form = std::make_unique<TFrmSubFormMain>(this);
        auto *dm = new TKorvexQueryDM(m_tdm->DatabaseName(), form.get());
        form->Evaluator = &m_manager->Evaluator();
        // While the sub-form is shown the screen's field look-ups reach its grid.
        m_manager->SubFormGrid = form->KorvexGrid();
        // Declared after the form and so destroyed before it: the manager lets go of the grid
        // before the grid disappears, on the error return too.
        struct Release
        {
            TICManager *m;
            ~Release() { m->SubFormGrid = nullptr; }
        } release{m_manager};
        form->DocumentIsNew = IsNew;
        form->Store = m_store.get();
        form->Manager = m_manager;
        form->TransId = TransId;
        form->ParentRow = row;
        form->QueryDM = dm;
        PassSubFormParentKey(*form, row);
        if (grid) {
            int col = grid->Col();
            // With six columns and the cursor on 4, an InvokeOnChange definition passes the name
            // of column 5. On the last column the index stays.
            if (!sameColumn && invokeOnChange && col + 1 < grid->ColCount())
                ++col;
            form->InvokeFieldName = grid->GetColumnName(col);
        }
        try {
            form->OpenSubForm(queryName, name);
        } catch (const Exception &e) {
            ShowMessage(e.Message());
            return;
        }
        form->exec();
        // Done however the form was closed, as the result of exec() is not looked at.
        if (invokeOnChange)
            RefreshInvokeTotal(grid, row);
    }
    // The form is gone by now and the focus may be on another grid, so ActiveFrame is set again
    // from the grid that has it.
    if (TKorvexGrid *g = GridOfWidget(FocusedControl(this)))
        m_manager->Evaluator().RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QString::number(g->FrameNo));
    Trace(QStringLiteral("#level=1#"));
}

// Hands the form the parent row's identifying column. The form's key fields stay untouched if the
// frame is not a sub-frame, the parent is not a grid or the column is not found.
void TFRMGenInputForm::PassSubFormParentKey(TFrmSubFormMain &form, int row)
{
    TQuery *set = SubFormSet();
    if (!set || !m_store->SubFrames.contains(QString::number(int(Number(set, "FrameNo")))))
        return;
    TKorvexGrid *parent = GridOfFrame(int(Number(set, "Basedonframe")));
    const QString idField = Text(set, "IdField").trimmed();
    const int col = parent && !idField.isEmpty() ? parent->FindColumn(idField.toLower()) : -1;
    if (col < 0)
        return;
    form.ParentIdType = parent->GetColumnDataType(col);
    form.ParentIdText = parent->Cells(col, row);
    // Only a column that really bears the IdField name yields a record id. Otherwise the cell text
    // is passed alone, with id 0 and not marked as key.
    if (Same(parent->GetColumnName(col), idField)) {
        form.ParentIdValue = m_manager->Evaluator().FnGetId(idField, row);
        form.ParentIdIsKey = true;
    } else {
        form.ParentIdValue = 0;
        form.ParentIdIsKey = false;
    }
}

// Writes the sub-form's sum back into the invoking cell. It relies on the frame and total field
// set by LocateSubFormDefinition and leaves rows in state 0 alone.
void TFRMGenInputForm::RefreshInvokeTotal(TKorvexGrid *grid, int row)
{
    TQuery *set = SubFormSet();
    if (!grid || !set || grid->GetRowState(row) == 0)
        return;
    const int col = grid->FindColumn(Text(set, "InvokeField").trimmed());
    if (col < 0)
        return;
    const double total = m_store->SumChildField(m_manager->SubFormFrameNo, row, m_manager->SubFormTotalField);
    // Rounds to four decimals: a total of 1250.5 becomes 12505000 ten-thousandths and then
    // "1250.5000". The cell gets the number's plain text, CellEnterText the digit-grouped form.
    const QString amount = QString::number(double(Currency(total)) / 10000.0, 'f', 4);
    grid->SetCells(col, row, FloatToText(double(Currency(total)) / 10000.0));
    grid->CellEnterText = FormatDigitGroups(amount);
    grid->FormatNumericCell(col, row);
}

// Passes through the cells of the focused row before showing the sub-form, so that it opens on
// processed values. Without a grid the sub-form is shown for row 1.
void TFRMGenInputForm::RunSubFormAction(const QString &caption)
{
    TKorvexGrid *grid = GridOfWidget(FocusedControl(this));
    if (!grid) {
        InvokeSubForm(1, caption, true);
        return;
    }
    // Kept because entering the cells one by one may move the selection; SelectCell puts it back
    // afterwards.
    const int row = grid->Row(), col = grid->Col();
    {
        // Clears Busy when the block ends, also when a cell's processing throws.
        struct Mark
        {
            bool &busy;
            ~Mark() { busy = false; }
        } mark{Busy};
        Busy = true;
        const int last = grid->ColCount() - 1;
        for (int c = grid->FirstDataColumn(); c <= last; ++c) {
            grid->CellEnter(c, row);
            // The last column is entered but not left; the selection then returns to the starting
            // cell.
            if (c < last)
                grid->CellExit(c, row);
        }
        grid->SelectCell(col, row);
    }
    // Outside the block above, so Busy is already false while the sub-form is open.
    InvokeSubForm(row, caption, true);
}

// Runs the cells of a row from fromCol on, never before the first data column, so 0 means the
// whole row.
void TFRMGenInputForm::RunRowCells(TKorvexGrid &grid, int row, int fromCol)
{
    {
        struct Mark
        {
            bool &busy;
            ~Mark() { busy = false; }
        } mark{Busy};
        Busy = true;
        for (int c = std::max(fromCol, grid.FirstDataColumn()); c < grid.ColCount(); ++c)
            grid.RunCell(c, row);
    }
    // Loaded after the cells have run, and from the first data column, so the variables cover the
    // whole row and not just the part that was run.
    grid.LoadRowVariables(grid.FirstDataColumn(), row, true);
}

void TFRMGenInputForm::GridFrameExit(QWidget *widget)
{
    auto *grid = qobject_cast<TKorvexGrid *>(widget);
    if (!grid || !m_manager || !m_store)
        return;
    // Only when the focus has really left the grid, not for its cell editor.
    QWidget *now = QApplication::focusWidget();
    // No focus widget at all also counts as having left the grid.
    if (now && (now == grid || grid->isAncestorOf(now)))
        return;
    if (SubFormSet()) {
        bool pop = false;
        try {
            // The order of the conditions matters: locating puts the cursor on the row from which
            // the other two are read. Only a definition without an InvokeField pops here, as one
            // with a field belongs to a cell.
            pop = LocateSubFormDefinition(grid, QString())
                  && Text(SubFormSet(), "alwayspop").trimmed().toLower() == QLatin1String("t")
                  && Text(SubFormSet(), "InvokeField").trimmed().isEmpty();
        } catch (const Exception &e) {
            ShowMessage(e.Message());
        }
        if (pop)
            PopSubFormRows();
    }
    // Read after the sub-forms have been popped, so match forms follow them.
    MatchState &s = Matches();
    if (s.Current && s.Current->AutoShow.trimmed().toLower() == QLatin1String("t"))
        MatchGridRows(grid);
}

// Shows the current definition's sub-form once for each parent row that is in use, or once for row
// 1 when the parent frame is not a grid.
void TFRMGenInputForm::PopSubFormRows()
{
    TQuery *set = SubFormSet();
    if (!set || !m_store->SubFrames.contains(QString::number(int(Number(set, "Frameno")))))
        return;
    TKorvexGrid *parent = GridOfFrame(int(Number(set, "Basedonframe")));
    if (!parent) {
        InvokeSubForm(1, QString(), false);
        return;
    }
    // Taken before the first row runs, since both the cells and InvokeSubForm can move the cursor.
    const int recNo = set->RecNo();
    for (int r = 1; r < parent->RowCount(); ++r) {
        if (parent->GetRowState(r) == 0)
            continue;
        RunRowCells(*parent, r, 0);
        // The cells' processing may move the definitions' cursor; each showing is of the popped definition.
        GoToRecord(set, recNo);
        InvokeSubForm(r, QString(), false);
        GoToRecord(set, recNo);
    }
}

// Copies each parent row's identifying field, with its value, id and key mark, to the child rows
// of that parent under the name IdField plus "_IdField". DropStaleSubFormRows compares against
// this copy.
void TFRMGenInputForm::LoadSubFormIds()
{
    TQuery *set = SubFormSet();
    if (!set || !m_store)
        return;
    for (set->First(); !set->Eof(); set->Next()) {
        const int frame = int(Number(set, "Frameno"));
        const QString idField = Text(set, "idField").trimmed();
        // Ends the walk instead of skipping one row, so definitions after this one are not read.
        if (!m_store->SubFrames.contains(QString::number(frame)) || idField.isEmpty())
            break;
        const int parentFrame = int(Number(set, "Basedonframe"));
        TKorvexGrid *grid = GridOfFrame(parentFrame);
        QList<int> rows;
        if (grid) {
            for (int r = 1; r < grid->RowCount(); ++r)
                if (grid->GetRowState(r) != 0)
                    rows << r;
        } else {
            rows << 1;
        }
        for (int r : std::as_const(rows)) {
            const int at = m_store->IndexOfField(idField, r);
            if (at < 0)
                continue;
            // A copy, not a reference, because SetChildRowsField works on the same store while
            // these values are passed to it.
            const TFieldRec rec = *m_store->Fields[size_t(at)];
            m_store->SetChildRowsField(idField + QStringLiteral("_IdField"), rec.FieldType, rec.Value, rec.IdValue, frame, r,
                                       rec.IsKey);
        }
    }
}

// Works on the definition the cursor stands on. A parent row is stale when its child rows carry
// another key than the row has now.
void TFRMGenInputForm::DropStaleSubFormRows()
{
    TQuery *set = SubFormSet();
    if (!set || !m_store)
        return;
    const QString idField = Text(set, "IdField").trimmed().toLower();
    if (idField.isEmpty())
        return;
    const int parentFrame = int(Number(set, "Basedonframe"));
    const int frame = int(Number(set, "FrameNo"));
    // Rows are collected first and deleted afterwards, because deleting while walking Fields would
    // disturb the iteration.
    QList<int> stale;
    for (const auto &r : m_store->Fields)
        if (r->FrameNo == parentFrame && r->Row > 0 && Same(r->FieldName, idField)
            && m_store->ChildRowsDiffer(idField + QStringLiteral("_idfield"), r->Value, frame, r->Row, r->IdValue, r->IsKey))
            stale << r->Row;
    for (int row : std::as_const(stale))
        m_store->DeleteChildRows(frame, row);
}

// Walks the definitions and checks their totals row by row. The first failing check ends it with
// false, its message already shown.
bool TFRMGenInputForm::ValidateSubForms()
{
    // A new save: what an earlier one found is no longer its to restore.
    if (m_matchState)
        m_matchState->Snapshots.clear();
    Trace(QStringLiteral("#savelevel#"));
    // Traces the reset on each way out, including the early returns and exceptions.
    struct Level
    {
        ~Level() { Trace(QStringLiteral("#resetlevel#")); }
    } level;
    TQuery *set = SubFormSet();
    if (!set || !m_store)
        return true;
    TValidate &validator = m_transfer->Validator();
    // The helpers called in this loop read the definition under the cursor, so none of them may
    // move it.
    for (set->First(); !set->Eof(); set->Next()) {
        if (!m_store->SubFrames.contains(QString::number(int(Number(set, "Frameno")))))
            break;
        // A parent row whose key changed on a stored document loses its sub-form rows.
        if (!IsNew)
            DropStaleSubFormRows();
        const int parentFrame = int(Number(set, "Basedonframe"));
        Trace(QStringLiteral("# 2#Validating sub form ") + QString::number(parentFrame));
        TKorvexGrid *grid = GridOfFrame(parentFrame);
        if (!grid) {
            // Without a parent grid there is one check, for row 1, and SubFormCondition is not
            // asked.
            if (!CheckSubFormTotals(1))
                return false;
            continue;
        }
        for (int r = 1; r <= m_store->GetFrameRowCount(parentFrame); ++r) {
            // Must come first: the condition and the expected value are expressions evaluated on
            // this row's variables.
            validator.LoadRowVariables(parentFrame, r);
            if (SubFormCondition() && !CheckSubFormTotals(r))
                return false;
        }
    }
    return true;
}

// Compares the sub-form's totals for one parent row with the value of ValidateExprn1. For a value
// of 100, a total of 60 passes unless AllowPartial is "f", while 100.5 fails in either case. No
// expression means nothing to check.
bool TFRMGenInputForm::CheckSubFormTotals(int row)
{
    TQuery *set = SubFormSet();
    const qint64 exprId = set ? qint64(Number(set, "ValidateExprn1")) : 0;
    if (exprId <= 0)
        return true;
    TKorvexEVAL &eval = m_manager->Evaluator();
    const QString expression = m_manager->LoadExpression(exprId);
    // An expression that cannot be evaluated counts as 0, so a positive total then exceeds it.
    const qint64 value = eval.Evaluate(expression) ? Currency(eval.Result.toString().toDouble()) : 0;
    const QString column = Text(set, "ValidateColumn1");
    const QList<qint64> totals = SumSubFormColumn(int(Number(set, "FrameNo")), row, column);
    const QString frameName = GetCommaItem(m_manager->FrameNames, int(Number(set, "InvokeFrame")));
    const QString at = QStringLiteral(" at row No : ") + QString::number(row);
    const QString short_ = QStringLiteral("Total value entered in ") + column + QStringLiteral(" does not match with value in ")
                           + frameName + at;
    // No sub-form entry at all is refused for a positive value, even where partial totals are
    // allowed.
    if (totals.isEmpty()) {
        if (value > 0) {
            ShowMessage(short_);
            return false;
        }
        return true;
    }
    // Only "f" forbids partial totals; an empty or absent column allows them.
    const bool partial = Text(set, "AllowPartial").trimmed().toLower() != QLatin1String("f");
    bool ok = true;
    // Each group is held against the full value, and the loop goes on after a failure so that
    // further failing groups are reported too.
    for (qint64 total : totals) {
        if (total > value) {
            ShowMessage(QStringLiteral("Total value entered in ") + column + QStringLiteral(" exceeds the value in ") + frameName
                        + at);
            ok = false;
        } else if (total < value && !partial) {
            ShowMessage(short_);
            ok = false;
        }
    }
    return ok;
}

// Adds the column over the child rows of one parent row, one total for each value of GroupField.
// Rows A 10, A 5 and B 7 give 150000 and 70000; without a GroupField they share one total.
QList<qint64> TFRMGenInputForm::SumSubFormColumn(int frame, int row, const QString &column)
{
    TQuery *set = SubFormSet();
    const QString groupField = set ? Text(set, "GroupField").trimmed() : QString();
    QStringList keys;
    QList<qint64> totals;
    for (const auto &r : m_store->Fields) {
        if (r->FrameNo != frame || r->Row <= 0 || r->ParentRow != row || !Same(r->FieldName, column))
            continue;
        // An empty cell still opens its group with 0, so the list is empty only if no child row
        // has the column.
        const QString text = r->Value.trimmed().isEmpty() ? QStringLiteral("0") : r->Value.trimmed();
        bool number = false;
        // Commas are taken out before parsing, so "1,250.5" counts as 1250.5. Text that is not a
        // number adds nothing.
        const double v = QString(text).remove(u',').toDouble(&number);
        const QString key = groupField.isEmpty() ? QString() : m_store->GetFieldValue(groupField, r->Row);
        qsizetype at = keys.indexOf(key);
        if (at < 0) {
            keys << key;
            totals << 0;
            at = keys.size() - 1;
        }
        if (number)
            totals[at] += Currency(v);
    }
    return totals;
}

// -- Group maps ------------------------------------------------------------------------------------------------------

void TFRMGenInputForm::LoadMatchDefinitions()
{
    MatchState &s = Matches();
    // Old maps go before any early return, so a type without definitions ends up with none.
    s.Clear();
    if (!m_manager || !m_store)
        return;
    TQuery *work = m_manager->GetNamedQuery(QStringLiteral("Work"));
    work->Close();
    work->SetSQL(QStringLiteral("Select * from MATCHDEF where LCase(transid) = :trid"));
    work->ParamByName(QStringLiteral("trid")).SetAsString(TransId.toLower());
    work->Open();
    // The rows are copied and the named query closed before the maps are built, so building them
    // does not depend on its cursor.
    QList<QPair<QString, QString>> rows;
    for (; !work->Eof(); work->Next())
        rows << qMakePair(Text(work, "matchname"), Text(work, "matchtransid"));
    work->Close();
    if (rows.isEmpty())
        return;
    TQuery *def = m_tdm->Query(QStringLiteral("TransDefMaster"));
    const QString tableName = def->Active() ? Text(def, "TableName") : QString();
    QList<TMatchLinkItem> links;
    TICManager *manager = m_manager;
    for (const auto &[name, matchTransId] : rows) {
        auto doc = std::make_unique<TMatchDoc>();
        doc->DataModule = m_tdm;
        doc->DatabaseName = m_tdm->DatabaseName();
        doc->Store = m_store.get();
        doc->TransId = TransId;
        doc->TraceHook = [](const QString &line) { Trace(line); };
        doc->SetMatchName(name);
        doc->SetMatchTransId(matchTransId);
        doc->TableName = tableName;
        doc->Approvals = m_approvals.get();
        // Outside a save a map reads the screen; ValidateGroupMaps switches to the store for its
        // checks.
        doc->ReadFromStore = false;
        doc->ScreenValue = [manager](const QString &field, int row, double &idValue) {
            const QString value = manager->GetFieldValue(field, row);
            // Must follow GetFieldValue directly, since it returns the id belonging to the last
            // look-up.
            idValue = manager->LastRecordId();
            return value;
        };
        SetCurrentGroupMap(doc.get());
        // Taken before the map is added, so the first map gets 1.
        doc->Index = int(s.Docs.size()) + 1;
        doc->TempId = double(GenerateRecordId(QString(), 1));
        links << TMatchLinkItem{matchTransId, TransId, doc->Index};
        s.Docs.push_back({name, std::move(doc)});
    }
    m_manager->Evaluator().OnGetAdjustedAmount = CurrentGroupMapAdjustedAmount;
    if (m_links)
        m_links->AddMatchLinks(links);
    // The walk over the new objects leaves the last one current.
    TMatchDoc *last = s.Docs.back().Doc.get();
    // There is at least one map here, as an empty definition list returned earlier.
    s.Current = last;
    m_transfer->Validator().MatchDocDeleteRow = [last](int frame, int row) {
        if (frame == last->MatchFrameNo)
            last->DeleteRow(row);
    };
}

// A grid row opened or deleted on the screen moves the entries of the group maps of that frame with it.
void TFRMGenInputForm::MatchInsertRow(int frame, int row)
{
    // More than one map can belong to the same frame, so the loop does not stop at the first
    // match.
    if (m_matchState)
        for (const MatchState::Entry &e : m_matchState->Docs)
            if (e.Doc->MatchFrameNo == frame)
                e.Doc->InsertRow(row);
}

void TFRMGenInputForm::MatchDeleteRow(int frame, int row)
{
    if (m_matchState)
        for (const MatchState::Entry &e : m_matchState->Docs)
            if (e.Doc->MatchFrameNo == frame)
                e.Doc->DeleteRow(row);
}

int TFRMGenInputForm::MatchDocCount() const
{
    return m_matchState ? int(m_matchState->Docs.size()) : 0;
}

TMatchDoc *TFRMGenInputForm::CurrentMatch() const
{
    return m_matchState ? m_matchState->Current : nullptr;
}

// Searches from the back, so the last of several maps with the same name wins. An unmatched name
// gives the first map; null means there are no maps.
TMatchDoc *TFRMGenInputForm::FindMatchDoc(const QString &name)
{
    MatchState &s = Matches();
    if (s.Docs.empty())
        return nullptr;
    for (auto it = s.Docs.rbegin(); it != s.Docs.rend(); ++it)
        if (Same(it->Name, name))
            return it->Doc.get();
    return s.Docs.front().Doc.get();
}

void TFRMGenInputForm::ShowMatchForm()
{
    ShowMatchForm(QString());
}

// Makes the map named by the caption current and shows its form for the focused row, even if that
// row already matches. A map without a grid frame uses row 1.
void TFRMGenInputForm::ShowMatchForm(const QString &caption)
{
    MatchState &s = Matches();
    s.Current = FindMatchDoc(caption);
    if (!s.Current)
        return;
    TKorvexGrid *grid = s.Current->MatchFrameNo > 0 ? GridOfFrame(s.Current->MatchFrameNo) : nullptr;
    if (!grid) {
        ShowMatchFormForRow(1, true);
        return;
    }
    Trace(QStringLiteral("# 1#Calling match form"));
    const int row = std::max(grid->Row(), 1), col = grid->Col();
    RunRowCells(*grid, row, col);
    // The focused cell runs once more after the cells to its right, and the variables are loaded
    // again to include its result.
    grid->RunCell(col, row);
    grid->LoadRowVariables(grid->FirstDataColumn(), row, true);
    ShowMatchFormForRow(row, true);
}

// Unless forced, a row that already validates needs no form. The caller must have run the row's
// cells first, so that the check sees current values.
void TFRMGenInputForm::ShowMatchFormForRow(int row, bool forced)
{
    TMatchDoc *match = Matches().Current;
    if (!match)
        return;
    if (!forced && match->ValidateRow(row, true))
        return;
    const auto &prepare = EntryHooks::Instance().PrepareMatchForm;
    // Without the accounting modules no form is prepared, as for a row the form declines.
    std::unique_ptr<QDialog> form(prepare ? prepare(m_manager, m_tdm, match, row) : nullptr);
    if (!form)
        return;
    // Done only once a form exists, so a declined row is not collected.
    match->CollectRow(row);
    form->setWindowTitle(match->MatchName);
    PlaceDialog(form.get());
    form->exec();
    if (TKorvexGrid *g = GridOfWidget(FocusedControl(this)))
        m_manager->Evaluator().RegisterVariable(QStringLiteral("ActiveFrame"), u'n', QString::number(g->FrameNo));
}

// Visits the rows of the current map's grid and shows the form where a row does not validate.
// Leaving another grid does nothing, but a map without a frame is checked as row 1 whichever grid
// was left.
void TFRMGenInputForm::MatchGridRows(TKorvexGrid *grid)
{
    TMatchDoc *match = Matches().Current;
    if (!match)
        return;
    if (match->MatchFrameNo <= 0) {
        ShowMatchFormForRow(1, false);
        return;
    }
    if (grid != GridOfFrame(match->MatchFrameNo))
        return;
    for (int r = 1; r < grid->RowCount(); ++r) {
        if (grid->GetRowState(r) == 0)
            continue;
        RunRowCells(*grid, r, 0);
        ShowMatchFormForRow(r, false);
    }
}

// Checks and saves the maps in turn. It returns true or throws; a bad row is reported by
// exception, not by false.
bool TFRMGenInputForm::ValidateGroupMaps()
{
    MatchState &s = Matches();
    if (s.Docs.empty())
        return true;
    Trace(QStringLiteral("# 2#Validating for group map posting"));
    s.Snapshots.clear();
    // All snapshots are taken before the first Save and in the order of Docs, because
    // RestoreMatches pairs them by index.
    for (const MatchState::Entry &e : s.Docs)
        s.Snapshots.push_back(e.Doc->Snapshot());
    for (MatchState::Entry &e : s.Docs) {
        TMatchDoc &m = *e.Doc;
        s.Current = &m;
        // Returns the map to screen values when its turn ends, be it by a skip, an exception or
        // normally.
        struct Validating
        {
            TMatchDoc &m;
            ~Validating() { m.ReadFromStore = false; }
        } mark{m};
        m.ReadFromStore = true;
        // A map the approvals do not authorize is neither checked nor saved.
        if (m_approvals && !m_approvals->AuthorizeOperation(QStringLiteral("m"), m.MatchDefId))
            continue;
        TKorvexGrid *grid = m.MatchFrameNo > 0 ? GridOfFrame(m.MatchFrameNo) : nullptr;
        QList<int> rows;
        if (grid) {
            for (int r = 1; r <= m_store->GetFrameRowCount(m.MatchFrameNo); ++r)
                rows << r;
        } else {
            rows << 1;
        }
        for (int r : std::as_const(rows))
            if (!m.ValidateRow(r, false))
                throw EDatabaseError(QStringLiteral("Improper match details"));
        m.Save();
        // A new document's entries are dropped once saved; the snapshots still hold them in case
        // the save rolls back.
        if (IsNew)
            m.Clear();
    }
    // getadjustedamount asks the map last worked on.
    SetCurrentGroupMap(s.Current);
    return true;
}

void TFRMGenInputForm::RestoreMatches()
{
    // Different counts mean no snapshots of the present maps, for instance after ValidateSubForms
    // cleared them, so nothing is restored.
    if (!m_matchState || m_matchState->Snapshots.size() != m_matchState->Docs.size())
        return;
    for (size_t i = 0; i < m_matchState->Docs.size(); ++i)
        m_matchState->Docs[i].Doc->Restore(m_matchState->Snapshots[i]);
    // Used up, so a second call cannot put the same entries back again.
    m_matchState->Snapshots.clear();
}

// Empties each authorized map row by row, then saves it so that the removal is written.
void TFRMGenInputForm::RemoveMatches()
{
    MatchState &s = Matches();
    for (MatchState::Entry &e : s.Docs) {
        TMatchDoc &m = *e.Doc;
        if (m_approvals && !m_approvals->AuthorizeOperation(QStringLiteral("m"), m.MatchDefId))
            continue;
        s.Current = &m;
        TKorvexGrid *grid = m.MatchFrameNo > 0 ? GridOfFrame(m.MatchFrameNo) : nullptr;
        const int rows = grid ? grid->GetFilledRowCount() : 1;
        // Deletes row 1 each time, because the rows behind it move up: three filled rows take
        // three deletions at row 1.
        for (int i = 0; i < rows; ++i)
            m.DeleteRow(1);
        // Save has to precede Clear, which would discard what there is to write.
        m.Save();
        m.Clear();
    }
    if (s.Current)
        SetCurrentGroupMap(s.Current);
}

void TFRMGenInputForm::RefreshMatchData()
{
    // With record id 0 there is nothing to load, and the entries stay as they are.
    if (!m_matchState || RecordId == 0)
        return;
    for (MatchState::Entry &e : m_matchState->Docs)
        e.Doc->Load(RecordId);
}

void TFRMGenInputForm::ClearMatches()
{
    if (!m_matchState)
        return;
    // Empties the maps but keeps the objects, so they can serve the next document of the same
    // type.
    for (MatchState::Entry &e : m_matchState->Docs)
        e.Doc->Clear();
}

// After a save the written values and the removed entries are spent; the entries stay for the document shown.
void TFRMGenInputForm::ClearMatchValues()
{
    if (!m_matchState)
        return;
    for (MatchState::Entry &e : m_matchState->Docs)
        e.Doc->ClearValues();
}
