// The engine's side of the result grid's clicks and keys, the chain of drilled-down levels, column widths and
// the refresh of a result without its parameters.
#include "query/uKorvexQuery.h"

#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"
#include "query/IDocumentFields.h"
#include "query/uQueryMatch.h"

#include <memory>
#include <vector>

namespace {

// Double click and selection act only on rows whose tag holds this mark.
const QString ValueTag = QStringLiteral("[v]");

} // namespace

// Gives the evaluator the cell texts of one grid row as column variables, so that actions and
// drill-downs see the row the user stands on. Grid column 0 holds the mark, hence the data column
// at index 0 is grid column 1.
void TKorvexQuery::LoadRowVariables(int row)
{
    if (!m_grid)
        return;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const TColData &c = m_columns[i];
        const QString cell = m_grid->Cell(int(i) + 1, row);
        const QChar letter = c.TypeLetter();
        const QString value = letter == u'n' ? StripSeparators(cell) : cell;
        // A column with a variable slot is assigned by its index; the others are registered under
        // their name.
        if (c.Variable >= 0)
            m_eval->AssignVariableAt(c.Variable, letter, value);
        else
            m_eval->RegisterVariable(c.ColumnName, letter, value);
    }
}

// Returns an empty text when there is no grid or the result has no such column.
QString TKorvexQuery::CurrentTransId() const
{
    const int col = ColumnIndex(QStringLiteral("Transid"));
    return m_grid && col > 0 ? m_grid->Cell(col, m_grid->Row()) : QString();
}

// The first rule that applies takes the click: the OnDblClick variable, then the match mode, then
// the double-click setting of the IView. Only when none of them does, or in designer mode, is the
// row's mark switched.
void TKorvexQuery::GridDblClick()
{
    if (!m_grid)
        return;
    const int row = m_grid->Row();
    // The variables are loaded before the tag is tested, so they follow the click even on a row
    // that holds no values.
    LoadRowVariables(row);
    if (!m_grid->Tag(row).contains(ValueTag))
        return;
    if (!DesignerMode) {
        const QString action = m_eval->GetVariable(QStringLiteral("OnDblClick"));
        if (!action.isEmpty()) {
            if (SelectMode) {
                ReturnSelection(action);
                if (OnClose)
                    OnClose();
            } else {
                FireEvent(QStringLiteral("onclick"), action);
            }
            return;
        }
        if (MatchMode) {
            if (m_match)
                m_match->MatchClick();
            return;
        }
        TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
        // An inactive master query counts as setting 0, which leads to the mark below.
        const qint64 onDoubleClick = master.Active() ? master.FieldByName(QStringLiteral("OnDoubleClick")).AsInteger() : 0;
        if (onDoubleClick == 1 || onDoubleClick == 2) {
            FireEvent(QStringLiteral("onclick"), QStringLiteral("next"));
            if (OnNextLevel)
                OnNextLevel();
            return;
        }
        if (onDoubleClick == 3) {
            if (OnOpenDocument)
                OnOpenDocument();
            return;
        }
    }
    m_grid->SetMark(row, m_grid->Mark(row).contains(u'.') ? QString() : QStringLiteral("."));
}

// Takes a list such as "Customer=Name,City=Town" and copies the current row's cell of each
// right-hand column into the target field on the left.
void TKorvexQuery::ReturnSelection(const QString &assignments)
{
    if (!m_grid)
        return;
    const int row = m_grid->Row();
    if (!m_grid->Tag(row).contains(ValueTag))
        return;
    for (const QString &item : assignments.split(u',')) {
        // An empty item or one without "=" ends the list instead of being skipped: of "a=b,,c=d"
        // only the first pair is copied.
        if (item.isEmpty() || !item.contains(u'='))
            break;
        const QString field = item.section(u'=', 0, 0).trimmed();
        const QString column = item.section(u'=', 1).trimmed();
        // An unknown column raises an error even without a target; the pairs before it have been
        // copied by then.
        const int col = ColumnIndex(column);
        if (col < 0)
            throw Exception(QStringLiteral("Not a valid column ") + column);
        if (SelectionTarget)
            SelectionTarget->SetFieldValue(field, 0, m_grid->Cell(col, row));
    }
}

// True means the key is used up, also when there was no level to go back to.
bool TKorvexQuery::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Z && (held == Qt::ControlModifier || held == Qt::AltModifier)) {
        if (LevelHistory) {
            // Cutting the history to its first entry makes the next step back land on the first
            // level. The index is set to 1 because PriorLevel lowers it by one, to 0.
            while (LevelHistory->size() > 1)
                LevelHistory->removeLast();
            if (!LevelHistory->isEmpty()) {
                LevelIndex = 1;
                if (OnPriorLevel)
                    OnPriorLevel();
            }
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        if ((LevelHistory && !LevelHistory->isEmpty()) || TreeWindow) {
            FireEvent(QStringLiteral("onclick"), QStringLiteral("prior"));
            if (OnPriorLevel)
                OnPriorLevel();
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GridDblClick();
        return true;
    }
    return false;
}

// Forward records the level being left, before the query name changes; backward only drops the
// last entry and lowers the index, without running a query.
void TKorvexQuery::PushLevel(bool forward)
{
    if (forward) {
        const int row = m_grid ? m_grid->Row() : 1;
        const int col = m_grid ? m_grid->Col() : 0;
        if (LevelHistory)
            LevelHistory->append(m_queryName + u',' + QueryKind);
        // The widths belong to the query still loaded, so they are saved while m_queryMasterId is
        // its id.
        SaveColumnWidths(m_queryMasterId);
        FirstRun = false;
        if (GridPositions) {
            // The positions beyond this level belong to levels left before: the new level starts afresh.
            while (GridPositions->size() > LevelIndex + 1)
                GridPositions->removeLast();
            while (GridPositions->size() < LevelIndex + 1)
                GridPositions->append(QStringLiteral("1,0"));
            // With LevelIndex 1 the list has been brought to two entries; this adds the third for
            // the new level, and entry 1 then takes the row and column being left.
            GridPositions->append(QStringLiteral("1,0"));
            (*GridPositions)[LevelIndex] = QString::number(row) + u',' + QString::number(col);
        }
        DrilledDown = true;
        ++LevelIndex;
        return;
    }
    if (!LevelHistory || LevelHistory->isEmpty())
        throw Exception(QStringLiteral("No Further Level"));
    LevelHistory->removeLast();
    FirstRun = false;
    DrilledDown = false;
    --LevelIndex;
}

// The next query comes from the variable, else from the master record, else from the NextQuery
// cell of the current row; if all are blank, an error is raised before anything has changed.
void TKorvexQuery::NextLevel()
{
    QString next = m_eval->GetVariable(QStringLiteral("nextqueryname"));
    // The variable serves for one step only; left in place it would also steer the next
    // drill-down.
    if (!next.isEmpty())
        m_eval->RegisterVariable(QStringLiteral("nextqueryname"), u'c', QString());
    if (next.isEmpty()) {
        TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
        if (master.Active())
            next = master.FieldByName(QStringLiteral("NextQueryName")).AsString().toLower();
    }
    const int nextColumn = ColumnIndex(QStringLiteral("NextQuery"));
    if (next.trimmed().isEmpty() && nextColumn > 0 && m_grid)
        next = m_grid->Cell(nextColumn, m_grid->Row()).toLower();
    if (next.trimmed().isEmpty())
        throw Exception(QStringLiteral("No Further Level"));
    // Called while the old level's grid and variables still stand, since the run below replaces
    // them.
    if (OnCaptureRowValues)
        OnCaptureRowValues();
    if (OnSetAskForParameters)
        OnSetAskForParameters(0);
    // Drill paths are the designer's; who went where is traced.
    TraceStep(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens IView ") + next.trimmed());
    const QString from = m_queryName;
    PushLevel(true);
    try {
        SetQueryName(next.trimmed());
    } catch (...) {
        // The level was not entered: the chain stays as it was.
        if (LevelHistory && !LevelHistory->isEmpty() && LevelHistory->last().section(u',', 0, 0) == from)
            LevelHistory->removeLast();
        // PushLevel has already counted the new level, so the index goes back before the error is
        // passed on.
        --LevelIndex;
        throw;
    }
    RunQuery();
}

void TKorvexQuery::PriorLevel()
{
    if (!LevelHistory || LevelHistory->isEmpty())
        throw Exception(QStringLiteral("No Further Level"));
    SaveColumnWidths(m_queryMasterId);
    // The entry is removed only after its query name was accepted: if SetQueryName throws, the
    // history is still complete.
    SetQueryName(LevelHistory->last().section(u',', 0, 0).toLower());
    LevelHistory->removeLast();
    FirstRun = false;
    DrilledDown = false;
    if (OnSetAskForParameters)
        OnSetAskForParameters(0);
    // The index has to be right before the run, because afterFill picks the remembered grid
    // position by it.
    --LevelIndex;
    RunQuery();
}

// Opens an IView by name without touching the level history or the index; keep decides whether it
// counts as drilled down.
void TKorvexQuery::OpenLevel(const QString &name, bool keep)
{
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Query Not Available :") + name);
    DrilledDown = !keep;
    TraceStep(QStringLiteral("# 1#") + Current().CurUserName + QStringLiteral(" opens IView ") + name.trimmed());
    SetQueryName(name);
    FirstRun = false;
    if (OnSetAskForParameters)
        OnSetAskForParameters(0);
    RunQuery();
}

// Compares the grid's widths with the stored ones and updates only those that differ.
void TKorvexQuery::SaveColumnWidths(qint64 queryMasterId)
{
    if (NoGridGrowth || !m_grid || queryMasterId == 0)
        return;
    TQuery &q = *GetWorkQuery(QStringLiteral("GenQry"));
    q.Close();
    q.SetDatabaseName(DatabaseName);
    q.SetSQL(QStringLiteral("SELECT QueryColsid, ColumnNo, Width, Hidden FROM QUERYCOLS WHERE QUERYMASTERID = :id"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(queryMasterId);
    q.Open();
    // Every column of the IView is read; a hidden one keeps its stored width.
    struct Change
    {
        double Id;
        int Width;
    };
    // The changes are collected first because the same work query that reads the columns also runs
    // the updates.
    std::vector<Change> changes;
    // CreateColumns adds two grid columns, so 5 data columns make 7 and the last one to look at is
    // 5.
    const int last = m_grid->ColCount() - 2; // the columns between the mark and the tag
    for (int col = 1; col <= last; ++col) {
        const int width = m_grid->ColWidth(col);
        // Width -1 is how the grid keeps a hidden column; it must not overwrite the stored width.
        if (width == -1)
            continue;
        for (q.First(); !q.Eof(); q.Next()) {
            if (IsYesFlag(q.FieldByName(QStringLiteral("Hidden")).AsString())
                || q.FieldByName(QStringLiteral("ColumnNo")).AsInteger() != col)
                continue;
            if (q.FieldByName(QStringLiteral("Width")).AsInteger() != width)
                changes.push_back({q.FieldByName(QStringLiteral("QueryColsid")).AsFloat(), width});
            break;
        }
    }
    q.Close();
    if (changes.empty())
        return;
    TDatabase &db = Db();
    std::unique_ptr<TransactionGuard> guard;
    // A transaction already running is joined, and its commit is left to whoever began it.
    if (!db.InTransaction())
        guard = std::make_unique<TransactionGuard>(db);
    q.SetSQL(QStringLiteral("UPDATE QUERYCOLS SET Width = :w WHERE QueryColsid = :k"));
    for (const Change &c : changes) {
        q.ParamByName(QStringLiteral("w")).SetAsInteger(c.Width);
        q.ParamByName(QStringLiteral("k")).SetAsFloat(c.Id);
        q.ExecSQL();
    }
    if (guard)
        guard->Commit();
}

// Runs the result's SQL again and refills the grid; the argument has no effect.
void TKorvexQuery::Refresh(bool /*flag*/)
{
    fillAgain(true);
}

// Fills the grid again from the result sets that are already open.
void TKorvexQuery::Refill()
{
    fillAgain(false);
}

void TKorvexQuery::fillAgain(bool reopen)
{
    auto work = [this, reopen] {
        GroupValue.clear();
        FirstRow = true;
        // The position has to be read before ClearGrid and is put back at the end.
        const int row = m_grid ? m_grid->Row() : 0;
        const int col = m_grid ? m_grid->Col() : 0;
        ClearGrid();
        for (QString &v : PreviousValues)
            v.clear();
        // The fill writes from the row after the one it stands on: the last heading row.
        OutputRow = m_grid ? m_grid->FixedRows() - 1 : 0;
        ValueRowCount = 0;
        if (reopen)
            OpenResultSQLs();
        else
            for (TQuery *q : m_resultSets)
                q->First();
        FillGrid();
        if (!m_grid)
            return;
        const int lastRow = std::max(m_grid->FixedRows(), m_grid->RowCount() - 1);
        // If the new result is shorter, the cursor goes to its last row: from row 40 it moves to
        // row 11 in a grid of 12 rows.
        const int keptRow = std::min(row, lastRow);
        // This comes after FillGrid, so it overrides the level position that afterFill has set.
        m_grid->SetCurrentCell(col, keptRow);
        LoadRowVariables(keptRow);
    };
    if (OnLockUpdates)
        OnLockUpdates(work);
    else
        work();
}

// The totals are set back before the query runs again.
void TKorvexQuery::Rerun()
{
    InitTotals();
    RunQuery();
}
