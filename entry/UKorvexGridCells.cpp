// TKorvexGrid's cells and editing: evaluating, entering, leaving and checking a cell, the selection routine and
// the cell editor, the look-ups and their list, and the popup's actions.
#include "entry/UKorvexGrid.h"
#include "entry/UKorvexGridParts.h"
#include "entry/EntryGuard.h"
#include "entry/KorvexEdit.h"
#include "platform/ui/QueryTableModel.h"
#include "entry/UProGridForm.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/TAutoFill.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "shell/DateCellMask.h"
#include "shell/GridLookupPlacement.h"
#include "shell/GridTotalsBar.h"
#include "shell/TPGDate.h"

#include <QApplication>
#include <QByteArrayView>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>
#include <numeric>

namespace {

// Column mode whose expression is run again on every entry; in other modes EvaluateCell fills only
// a blank cell.
const QString ToBeCalculated = QStringLiteral("TO BE CALCULATED");

} // namespace

using namespace KorvexGridInternal;

// ---------------------------------------------------------------------------------------------------------------
// Entering, leaving and checking cells

void TKorvexGrid::EvaluateCell(int col, int row)
{
    // A template found for this cell takes precedence over the column's own expression, even when
    // the template's expression is blank.
    const int t = GetCellTemplateIndex(col, row);
    const QString expression = t >= 0 ? m_templates.at(t).expression : def(col)->expression;
    if (expression.trimmed().isEmpty())
        return;
    // Keeps a value already in the cell from being overwritten by the expression each time the
    // cell is entered.
    if (def(col)->modeOfEntry != ToBeCalculated && !Cells(col, row).trimmed().isEmpty())
        return;
    // The level saved here is reset at the end, also when the evaluation fails; the early returns
    // stand above this line so that the pair stays balanced.
    Trace(QStringLiteral("#savelevel#"));
    Trace(QStringLiteral("# 1#Field ") + def(col)->name + QStringLiteral(" row ") + QString::number(row) +
          QStringLiteral(" - evaluating expression"));
    if (Parser && Parser->Evaluate(expression)) {
        const QString result = Parser->Result.toString();
        // A numeric result of exactly "0" is stored as a blank cell. A text column keeps the "0".
        SetCells(col, row, isNumeric(col) && result == QLatin1String("0") ? QString() : result);
        FormatNumericCell(col, row);
    }
    Trace(QStringLiteral("#resetlevel#"));
}

// Makes the cell current, publishes it to the parser and the hooks, and remembers its text so that
// CellExit can tell whether it changed. It does not touch m_leftCol and m_leftRow: the callers set
// them afterwards, because the row test below needs the cell that was left before.
void TKorvexGrid::CellEnter(int col, int row)
{
    ChoiceLocates = false;
    m_col = col;
    m_row = row;
    const ColumnDef *d = def(col);
    if (Parser) {
        // Registered before the hooks and the expression run, so that scripts started from here
        // already see the new cell.
        Parser->RegisterVariable(QStringLiteral("ActiveRow"), u'n', QString::number(row));
        Parser->RegisterVariable(QStringLiteral("ActiveCol"), u'n', QString::number(col));
        Parser->RegisterVariable(QStringLiteral("ActiveField"), u'c', d->name);
    }
    if (OnFieldEnter)
        OnFieldEnter(d->name);
    if (OnFireEvent)
        OnFireEvent(d->name, QStringLiteral("onenter"));
    const QString text = Cells(col, row);
    // Taken before the look-up and the expression, so a cell that either of them fills still
    // counts as empty for OnEmptyCellEnter.
    bool empty = text.trimmed().isEmpty();
    if (isNumeric(col)) {
        // Kept with digit groups, which is why CellExit strips the separators before it compares.
        CellEnterText = FormatDigitGroups(GetCellValue(col, row));
        // A numeric cell also counts as empty when its value equals zero at the column's decimals:
        // with two decimals, "0" and "0.00" are both empty.
        empty = empty || text.trimmed() == QLatin1String("0") ||
                FixDecimals(GetCellValue(col, row), d->decimals) == FixDecimals(QStringLiteral("0"), d->decimals);
    } else {
        CellEnterText = text;
    }
    CellLookup(col, row);
    // Variables are loaded again only when the row changes; moving along one row keeps those
    // already loaded.
    if (row != m_leftRow)
        LoadRowVariables(col, row, true);
    EvaluateCell(col, row);
    if (OnEmptyCellEnter && empty && Validation && !SuspendChangeHooks)
        OnEmptyCellEnter(this, d->name, row, 1);
    ShowPopupItems(col);
}

// Runs everything that leaving a cell involves: number check, look-up, row variables, change
// detection and hooks. False means an unreadable number or a text the look-up does not know. After
// a failed look-up the remaining steps still run, and the caller decides whether the cell may be
// left. A position outside the grid or in the fixed rows has nothing to check and returns true.
bool TKorvexGrid::CellExit(int col, int row)
{
    if (row < FixedRows() || !inGrid(col, row))
        return true;
    ChoiceLocates = false;
    const ColumnDef *d = def(col);
    const bool numeric = isNumeric(col);
    if (numeric && !Cells(col, row).trimmed().isEmpty()) {
        double value = 0;
        if (!ReadNumber(Cells(col, row), value)) {
            // Unreadable text is cleared and the exit ends here, so no change or exit hook runs
            // for it.
            SetCells(col, row, QString());
            // Programmatic runs (Validation off) never show messages.
            if (Validation)
                ShowMessage(QStringLiteral("Invalid value entered in ") + caption(col) + QStringLiteral(" [") + d->name +
                            QStringLiteral("]"));
            return false;
        }
        FormatNumericCell(col, row);
        UpdateTotalBar();
    }
    // Looked up again because the text may have been edited since the entry. The look-up can
    // itself write to the cell, so the text to compare is read only after it.
    const bool result = CellLookup(col, row);
    if (!result && MovingForward && Validation)
        ShowMessage(QStringLiteral("Invalid selection in") + caption(col) + QStringLiteral(" [") + d->name +
                    QStringLiteral("]"));
    LoadRowVariables(col, row, false);

    const QString text = Cells(col, row);
    if (numeric) {
        const QString before = StripSeparators(CellEnterText), now = StripSeparators(text);
        double a = 0, b = 0;
        // Numbers are compared by value: "1,200" on entry and "1200.00" now are the same. A blank
        // on either side counts as a change, even when both are blank.
        const bool same = !before.isEmpty() && !now.isEmpty() &&
                          (!ReadNumber(before, a) || !ReadNumber(now, b) || a == b);
        CellChanged = !same;
        if (!now.trimmed().isEmpty())
            SetCells(col, row, FormatDigitGroups(now));
    } else {
        // A cell that was empty on entry counts as changed, whatever it holds now.
        CellChanged = CellEnterText.isEmpty() || CellEnterText != text;
    }
    // RunCell switches Validation off, so cells run by the program do not raise this hook, while
    // OnCellExit and the "onexit" event still run.
    if (OnValueChange && CellChanged && Validation && !SuspendChangeHooks)
        OnValueChange(this, d->name, row, 1);
    if (OnCellExit)
        OnCellExit(this, row, col);
    if (LookupListVisible())
        HideLookupList();
    if (OnFireEvent)
        OnFireEvent(d->name, QStringLiteral("onexit"));
    return result;
}

// Checks the cell in a fixed order: emptiness, sign, the column's expression, duplicates, width.
// The first refusal ends the check. Messages appear only when moving forward with Validation on,
// but the result is the same when they are silent.
bool TKorvexGrid::ValidateCell(int col, int row)
{
    if (row < FixedRows() || !inGrid(col, row))
        return true;
    const ColumnDef *d = def(col);
    const bool show = MovingForward && Validation;
    auto fail = [&](const QString &text) {
        if (show)
            ShowMessage(fieldMessage(col, text));
        return false;
    };
    const QString value = Cells(col, row).trimmed();
    const bool numeric = isNumeric(col);
    // In a column that must be filled, a numeric zero is refused just like a blank.
    if (!d->canBeEmpty && (value.isEmpty() || (numeric && IsZeroNumber(value))))
        return fail(QStringLiteral("Cannot be left empty"));
    if (numeric && d->onlyPositive) {
        double v = 0;
        ReadNumber(GetCellValue(col, row), v);
        if (v < 0)
            return fail(QStringLiteral("Negative values are not allowed"));
    }
    if (!d->validation.trimmed().isEmpty() && Parser) {
        Trace(QStringLiteral("#savelevel#"));
        Trace(QStringLiteral("# 1#Field ") + d->name + QStringLiteral(" row ") + QString::number(row) +
              QStringLiteral(" - evaluating validate expression"));
        // When the expression cannot be evaluated, the parser's error text becomes the answer, and
        // so it normally refuses the cell and is shown as the reason.
        QString answer = Parser->Evaluate(d->validation) ? Parser->Result.toString() : Parser->LastError;
        Trace(QStringLiteral("#resetlevel#"));
        const QString trimmed = answer.trimmed();
        // "t" in either case passes. "f" refuses with the general message, and other text refuses
        // with itself as the message.
        if (trimmed.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0) {
            // A leading underscore marks a warning: "_Check the rate" shows "Check the rate", the
            // cell is not refused, and the duplicate and width checks still follow.
            if (answer.startsWith(u'_')) {
                if (show)
                    ShowMessage(answer.mid(1));
            } else if (trimmed.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0) {
                return fail(QStringLiteral("Invalid input"));
            } else {
                if (show)
                    ShowMessage(answer);
                return false;
            }
        }
    }
    // Blanks are not treated as duplicates. The scan includes the cell itself, so one hit is
    // normal and a second one refuses; it stops at two. The comparison is case-sensitive on
    // trimmed text.
    if (!d->allowDuplicates && !value.isEmpty()) {
        int count = 0;
        for (int r = FixedRows(); r < RowCount() && count < 2; ++r)
            count += Cells(col, r).trimmed() == value ? 1 : 0;
        if (count > 1)
            return fail(QStringLiteral("Duplicate column values not allowed."));
    }
    if (!CellWidthFits(col, row, false))
        return fail(QStringLiteral("Width cannot exceed ") + QString::number(d->width) + QStringLiteral(" characters."));
    return true;
}

// While typing, the text is measured against one less than the column's width, which leaves room
// for the next character: for a width of 10, the present text must fit 9. Column 0 has no limit.
bool TKorvexGrid::CellWidthFits(int col, int row, bool typing) const
{
    if (col == 0)
        return true;
    const ColumnDef *d = def(col);
    return TextFits(d->dataType, Cells(col, row), d->width - (typing ? 1 : 0), d->decimals);
}

// Enters and leaves a cell on behalf of the program. With Validation off in this block, messages,
// OnValueChange and OnEmptyCellEnter are skipped, while look-ups, expressions and the other hooks
// run as for a person.
bool TKorvexGrid::RunCell(int col, int row)
{
    bool result = true;
    {
        FlagScope off(Validation, false);
        CellEnter(col, row);
        SetViewCurrent(col, row);
        result = CellExit(col, row);
        // The cell becomes the one last left, so that the next CellEnter can tell whether the row
        // has changed.
        m_leftCol = col;
        m_leftRow = row;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Selection

bool TKorvexGrid::SelectCell(int acol, int arow)
{
    // A hook that calls SelectCell during a selection gets false here. To redirect the move it
    // must set SelectionTargetCol and SelectionTargetRow instead.
    if (ListNavigating || m_selecting || ColCount() == 0)
        return false;
    // The typed text must be in the cell before CellExit reads it; an invalid date keeps the
    // editor open and the cell current.
    if (!CommitEditor())
        return false;
    FlagScope busy(m_selecting, true);
    // Only the column is clamped. The row keeps its raw value because one past the end can mean a
    // new row, and one in the fixed rows means staying where we are.
    int tc = qBound(0, acol, ColCount() - 1), tr = arow;
    bool first = true, appended = false, turned = false;
    // Each pass takes at least one step; a grid of cells that may not stay ends after a row appended.
    const int maxPasses = ColCount() * (RowCount() + 2) + 2;
    // Each pass leaves the previous stop and enters the next, so cells that are passed over also
    // get their look-ups, expressions and hooks. With 5 columns and 10 rows the limit is 5 * 12 +
    // 2 = 62 passes.
    for (int pass = 0; pass < maxPasses; ++pass) {
        const int lc = m_leftCol, lr = m_leftRow;
        const bool lastCell = lc == ColCount() - 1 && lr == RowCount() - 1;
        // Going from the last cell to column 0 counts as forward although the row may be lower;
        // MoveToNextCell wraps that way. Once the walk has turned, the direction is no longer
        // recomputed.
        if (!turned)
            MovingForward = tr > lr || (tr == lr && tc >= lc) || (tc == 0 && lastCell);
        // Published before the exit so that its hooks can read the target and replace it.
        SelectionTargetCol = tc;
        SelectionTargetRow = tr;
        // CellExit stands first in the condition because its work is needed even with Validation
        // off. Its failure holds the cell in both directions.
        if (!CellExit(lc, lr) && Validation)
            return false;
        // The exit's scripts may have chosen another cell.
        tc = SelectionTargetCol;
        tr = SelectionTargetRow;
        // A cell that fails these checks can still be left backwards; only a forward move is held.
        if (Validation && !ValidateCell(lc, lr) && MovingForward)
            return false;
        if (first) {
            // A target in the fixed rows turns into the cell just left, which is then entered
            // again.
            if (tr < FixedRows()) {
                tc = lc;
                tr = lr;
            } else if (MovingForward && lastCell && (tc != lc || tr != lr) && AutoAppend) {
                // Re-selecting the last cell itself (entering the grid) appends nothing.
                AppendRow();
                // Limits one call to a single new row; without this a walk over cells that may not
                // stay would keep adding rows.
                appended = true;
                tc = 0;
                tr = RowCount() - 1;
            }
        }
        // A row past the end gets one appended row, starting at column 0. If none may be added,
        // the last row is used and the column is kept.
        if (tr >= RowCount()) {
            if (AutoAppend && !appended) {
                AppendRow();
                appended = true;
                tc = 0;
            }
            tr = RowCount() - 1;
        }
        tr = qMax(tr, FixedRows());
        first = false;
        // Must come before m_leftCol and m_leftRow are updated, since CellEnter compares the new
        // row with the one just left.
        CellEnter(tc, tr);
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(tc, tr, canSelect);
        if (tr != lr && OnFireEvent)
            OnFireEvent(QString::number(FrameNo), QStringLiteral("onscroll"));
        // From here the entered cell is the one the next pass leaves, even if the walk does not
        // stay on it.
        m_leftCol = tc;
        m_leftRow = tr;
        SetViewCurrent(tc, tr);
        const ColumnDef *d = def(tc);
        // Decided only after the entry, so OnSelectCell and scripts run by CellEnter can still
        // influence whether the cell may stay.
        const bool passOver = !canSelect || d->readOnly || d->hidden || tc < m_fixedCols ||
                              (ShowSerialNo && tc == m_fixedCols) || IsRowBlocked(tr);
        if (!passOver)
            return true;
        // Forward goes right, then to column 0 of the next row. If no row can be added at the end,
        // the walk stops on the last cell it entered, even one it would otherwise pass over.
        if (MovingForward) {
            if (tc < ColCount() - 1) {
                ++tc;
            } else {
                tc = 0;
                ++tr;
                if (tr >= RowCount()) {
                    if (!AutoAppend || appended)
                        return true;
                    AppendRow();
                    appended = true;
                }
            }
        } else if (tc > 0) {
            // Backward mirrors this: left, then the last column of the row above.
            --tc;
        } else if (tr > FixedRows()) {
            tc = ColCount() - 1;
            --tr;
        } else {
            // Nothing before row 1: the walk turns and takes the first cell that may stay.
            MovingForward = true;
            turned = true;
            ++tc;
        }
    }
    return true;
}

void TKorvexGrid::SetViewCurrent(int col, int row)
{
    if (!inGrid(col, row) || row < FixedRows())
        return;
    // Marks the change of the view's current index as the grid's own move.
    FlagScope moving(m_movingView, true);
    // Model rows do not count the fixed rows: with one fixed row, grid row 1 is model row 0.
    const QModelIndex index = m_model->index(row - FixedRows(), col);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
}

void TKorvexGrid::MoveToNextCell()
{
    // With 4 columns, column 3 leads to column 0 of the next row, and the very last cell to the
    // first data row. SelectCell takes that last wrap as forward, so with AutoAppend it adds a row
    // instead of returning to the top.
    int tc = m_leftCol + 1, tr = m_leftRow;
    if (m_leftCol >= ColCount() - 1) {
        tc = 0;
        tr = m_leftRow >= RowCount() - 1 ? FixedRows() : m_leftRow + 1;
    }
    SelectCell(tc, tr);
    m_view->setFocus(Qt::OtherFocusReason);
}

// Commits and checks the current cell without moving off it. True also covers the cases with
// nothing to finish, such as focus outside the grid or a selection under way; false leaves the
// cell current with focus on the view.
bool TKorvexGrid::FinishEdit()
{
    if (!m_inside || m_selecting || !inGrid(m_leftCol, m_leftRow) || m_leftRow < FixedRows())
        return true;
    // An open list is chosen from, as Tab chooses before the cell is left.
    if (LookupListVisible())
        ChooseFromList();
    if (!CommitEditor())
        return false;
    const int col = m_leftCol, row = m_leftRow;
    bool ok = true;
    {
        FlagScope busy(m_selecting, true);
        // Forced forward so that failed checks show their messages, whichever way the last move
        // went.
        FlagScope forward(MovingForward, true);
        ok = CellExit(col, row);
        // ValidateCell runs only after a good exit, and with Validation off neither result holds
        // the edit back.
        ok = (ok && ValidateCell(col, row)) || !Validation;
    }
    if (!ok) {
        SetViewCurrent(col, row);
        m_view->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The cell stays entered with what it now holds: leaving it later runs no second change for this edit.
    CellEnterText = isNumeric(col) ? FormatDigitGroups(GetCellValue(col, row)) : Cells(col, row);
    return true;
}

// Compares the open line editor's text with the text on entry and commits nothing. Without such an
// editor nothing is pending.
bool TKorvexGrid::EditPending() const
{
    const auto *editor = qobject_cast<const QLineEdit *>(m_delegate->editor);
    return m_inside && editor && editor->text() != CellEnterText;
}

// Writes the open editor's text to the cell and closes the editor. No editor counts as success;
// only an unreadable, non-empty date returns false, so callers must stop there.
bool TKorvexGrid::CommitEditor()
{
    QWidget *editor = m_delegate->editor;
    if (!editor)
        return true;
    if (auto *date = qobject_cast<TPGDate *>(editor)) {
        if (!IsDateTextEmpty(date->text()) && !date->IsDate(date->text())) {
            // The message names the cell's field; the editor keeps the typed text.
            ShowMessage(fieldMessage(m_col, QStringLiteral("Invalid Date")));
            date->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // The order matters: the view reads the editor on commitData and releases it on closeEditor.
    // NoHint keeps the view from opening another cell's editor.
    emit m_delegate->commitData(editor);
    emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TKorvexGrid::CancelEditor()
{
    // Closing without commitData drops the typed text, and the cell keeps its value.
    if (QWidget *editor = m_delegate->editor)
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// ---------------------------------------------------------------------------------------------------------------
// Look-ups

bool TKorvexGrid::OpenLookupQuery(int col, int row)
{
    ColumnDef &d = m_columns[size_t(col)];
    // After a failed opening the query is not tried again, so the error does not return at each
    // entry and exit; RefreshLookup clears the flag.
    if (!d.dataSet || d.openFailed)
        return false;
    try {
        // Runs on each call, before the test for an open query, so the query can be bound to this
        // row first.
        if (OnBindQuery)
            OnBindQuery(d.dataSet, d.name, row);
        if (!d.dataSet->Active())
            d.dataSet->Open();
        return true;
    } catch (const Exception &e) {
        // Shown once; the cell stays usable without its list until the query is bound again.
        d.openFailed = true;
        ShowMessage(e.Message());
        return false;
    }
}

// Checks the cell against its query, where field 0 is the ID and field 1 the text shown. On a
// match the query stands on the matching row, the ID is stored and linked columns are filled.
// False means only that a non-blank text was not found; a cell without a usable query passes.
bool TKorvexGrid::CellLookup(int col, int row)
{
    const ColumnDef &d = m_columns[size_t(col)];
    TQuery *q = d.dataSet;
    if (!q || q->SQL().trimmed().isEmpty())
        return true;
    if (!OpenLookupQuery(col, row))
        return true;
    // Here the query supplies the value itself, from field 0 of its current row. A suggestive
    // column keeps text it already has; otherwise the cell is rewritten on each entry and exit,
    // and blanked if there is no row.
    if (d.modeOfEntry == ToBeEntered) {
        if (Cells(col, row).isEmpty() || !d.suggestive)
            SetCells(col, row, q->IsEmpty() || q->Eof() || q->FieldCount() == 0 ? QString() : q->Fields(0).AsString());
        return true;
    }
    if (q->FieldCount() < 2)
        return true;
    // With a single possible row, prefill writes its text even over what the cell holds.
    if (q->RecordCount() == 1 && d.prefill) {
        q->First();
        SetCells(col, row, q->Fields(1).AsString());
    }
    const QString text = Cells(col, row);
    if (text.trimmed().isEmpty())
        return true;
    // The current row is tried first: when two rows share a text, the one already chosen keeps its
    // ID instead of giving way to the first.
    bool match = !q->Eof() && q->Fields(1).AsString() == text;
    if (!match) {
        const QString name = q->FieldNames().at(1);
        q->First();
        const QVariant sample = q->Eof() ? QVariant() : q->Fields(1).Value();
        const int type = sample.typeId();
        // The first row's value decides the comparison. Numbers are matched by value, so a typed
        // "1,200" finds 1200, which a text search could miss.
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong) {
            double wanted = 0;
            const bool readable = ReadNumber(TEVAL::KeepNumericChars(StripSeparators(text)), wanted);
            // The assignment inside the condition stops the loop before Next, leaving the query on
            // the matching row.
            while (readable && !q->Eof() && !(match = q->Fields(1).AsFloat() == wanted))
                q->Next();
        } else {
            match = q->Locate(name, text, TQuery::CaseInsensitive);
        }
    }
    if (!match) {
        SetCellId(col, row, 0);
        return false;
    }
    // Stored before AutoFill, which uses this ID to find the row again.
    SetCellId(col, row, q->Fields(0).AsFloat());
    AutoFill(col, row, true);
    return true;
}

// Copies fields of the look-up row into the columns linked to this one. It needs the cell's text
// and ID already set and the query open.
void TKorvexGrid::AutoFill(int col, int row, bool suggestiveCondition)
{
    const ColumnDef &d = m_columns[size_t(col)];
    TQuery *q = d.dataSet;
    if (!AutoFillList || !q || !q->Active() || q->FieldCount() == 0 || Cells(col, row).trimmed().isEmpty())
        return;
    const double id = GetCellId(col, row);
    // The query may have moved since the ID was stored, so it is brought back to that row first.
    if (q->Eof() || q->Fields(0).AsFloat() != id)
        LocateFloat(*q, q->FieldNames().at(0), id);
    for (int i = 0; i < AutoFillList->Count(); ++i) {
        const TAutoFillList &entry = AutoFillList->Item(i);
        if (entry.LinkField.trimmed().compare(d.name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // A source field missing from the query raises an exception, while a target column missing
        // from the grid is just skipped.
        if (!q->HasField(entry.SourceField.trimmed()))
            throw Exception(entry.SourceField + QStringLiteral(" defined as source field for ") + entry.Name +
                            QStringLiteral(" not found in SQL"));
        const int target = FindColumn(entry.Name);
        if (target < 0)
            continue;
        // CellLookup passes true, which protects filled suggestive targets; ChooseFromList passes
        // false, so a deliberate choice overwrites them. Targets that are not suggestive are
        // overwritten either way.
        if (suggestiveCondition && !Cells(target, row).trimmed().isEmpty() && def(target)->suggestive)
            continue;
        SetCells(target, row, q->Eof() ? QString() : q->FieldByName(entry.SourceField.trimmed()).AsString());
        FormatNumericCell(target, row);
    }
}

void TKorvexGrid::ShowLookupList(int col, int row)
{
    ColumnDef &d = m_columns[size_t(col)];
    if (!d.dataSource || !d.dataSet)
        return;
    // The list is a child of the window, not the grid, so it can reach past the grid's edges; the
    // cell's rectangle is mapped to the window for the same reason.
    QWidget *host = window();
    if (m_list->parentWidget() != host)
        m_list->setParent(host);
    d.dataSource->SetQuery(d.dataSet);
    m_list->setModel(d.dataSource);
    // Field 0 holds the ID, which is not shown here.
    m_list->setColumnHidden(0, true);
    m_listCol = col;

    const QRect inView = m_view->visualRect(m_model->index(row - FixedRows(), col));
    const QRect cell(m_view->viewport()->mapTo(host, inView.topLeft()), inView.size());
    GridLookupPlacement place;
    place.RowHeight = DefaultRowHeight();
    place.BelowGap = 5;
    place.AboveGap = 5;
    place.BottomLimit = host->height();
    place.LimitInclusive = false;
    place.RightLimit = host->width();
    // At least as wide as the cell. With 8 scrollable rows of 20 pixels the height is 9 * 20 - 1 =
    // 179, unless the column asks for more.
    const QSize size(qMax(cell.width(), d.listWidth), qMax((m_scrollableRows + 1) * DefaultRowHeight() - 1, d.listHeight));
    m_list->setFont(font());
    ShowLookupListAt(place.Place(cell, size));
}

void TKorvexGrid::HideLookupList()
{
    if (m_list)
        m_list->hide();
    // Clears the list's state as well as hiding it, so callers must copy m_listCol and
    // m_typedUnlisted beforehand if they still need them.
    m_listCol = -1;
    m_typedUnlisted = false;
    // With the list gone no key moves in it: the cells move again.
    ListNavigating = false;
}

void TKorvexGrid::CloseLookup()
{
    HideLookupList();
}

// Moves the list's highlight to the query's current record. The query holds the real position; the
// list only follows it.
void TKorvexGrid::SyncListToQuery()
{
    if (!LookupListVisible() || m_listCol < 0)
        return;
    TQuery *q = m_columns[size_t(m_listCol)].dataSet;
    if (!q || !q->Active() || q->IsEmpty() || q->Eof())
        return;
    ShowListRow(q->RecNo());
}

void TKorvexGrid::ListMove(int key)
{
    TQuery *q = m_listCol >= 0 ? m_columns[size_t(m_listCol)].dataSet.data() : nullptr;
    if (!q || !q->Active() || q->IsEmpty())
        return;
    const int count = q->RecordCount();
    const int at = q->RecNo();
    const int rowHeight = qMax(1, m_list->rowHeight(count - 1));
    // A page is the number of whole rows in view. With 180 pixels and rows of 20 it is 9, so Page
    // Up from record 4 gives -5, which is then bounded to 1.
    const int page = qMax(1, m_list->viewport()->height() / rowHeight);
    int to = at;
    m_typedUnlisted = false;   // the row moved onto is the person's choice
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Makes SelectCell refuse moves while the arrow keys belong to the list; HideLookupList
        // lifts it.
        ListNavigating = true;
        to = key == Qt::Key_Up ? at - 1 : at + 1;
    } else {
        to = key == Qt::Key_PageUp ? at - page : at + page;
    }
    MoveToRecNo(*q, qBound(1, to, count));
    SyncListToQuery();
}

void TKorvexGrid::ListClicked(int listRow)
{
    TQuery *q = m_listCol >= 0 ? m_columns[size_t(m_listCol)].dataSet.data() : nullptr;
    if (!q || !q->Active() || q->FieldCount() < 2)
        return;
    // List rows count from 0, records from 1.
    MoveToRecNo(*q, listRow + 1);
    m_typedUnlisted = false;
    // Only the text is written. The ID and the linked columns follow when the choice is confirmed
    // or the cell is left.
    SetCells(m_col, m_row, q->Fields(1).AsString());
}

void TKorvexGrid::ChooseFromList()
{
    if (!LookupListVisible())
        return;
    // Copied first because HideLookupList resets the list's column and the unlisted mark.
    const int col = m_listCol, row = m_row;
    TQuery *q = m_columns[size_t(col)].dataSet;
    const bool unlisted = m_typedUnlisted;
    HideLookupList();
    // The editor is closed before the row's text is written, so that a later commit cannot put the
    // typed text back over the choice.
    CommitEditor();
    if (!q || !q->Active() || q->FieldCount() < 2)
        return;
    if (unlisted && !ChoiceLocates) {
        // A text that begins no row is not replaced by a row: leaving the cell checks it as typed.
        m_view->setFocus(Qt::OtherFocusReason);
        return;
    }
    // In this mode the cell's committed text, not the query's position, decides the row. A text
    // that is not found clears both the cell and its ID.
    if (ChoiceLocates) {
        ChoiceLocates = false;
        if (!q->Locate(q->FieldNames().at(1), Cells(col, row), TQuery::CaseInsensitive)) {
            ShowMessage(QStringLiteral("Invalid selection"));
            SetCells(col, row, QString());
            SetCellId(col, row, 0);
            m_view->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (q->Eof())
        return;
    const QString text = q->Fields(1).AsString();
    SetCells(col, row, text);
    if (OnSelectElement)
        OnSelectElement(nullptr, text, col, row);
    // Text and ID must both be in place before AutoFill, which returns on a blank cell and finds
    // its row by ID.
    SetCellId(col, row, q->Fields(0).AsFloat());
    m_view->setFocus(Qt::OtherFocusReason);
    AutoFill(col, row, false);
    ListNavigating = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Popup actions

void TKorvexGrid::NewValue()
{
    const ColumnDef &d = column(m_col);
    TProGridForm::Instance().ShowValues(d.fromListField, d.fromListDocument, m_databaseName);
    if (d.dataSet) {
        // Reopened so that the query reads its rows afresh after the values form.
        d.dataSet->Close();
        d.dataSet->Open();
    }
}

void TKorvexGrid::RefreshLookup()
{
    ColumnDef &d = column(m_col);
    TQuery *q = d.dataSet;
    if (!q)
        return;
    // The position is kept as a record number, so if rows were added or removed the query may land
    // on a different record.
    const int at = q->Active() ? q->RecNo() : 0;
    q->Close();
    // Lets OpenLookupQuery try again after an earlier failure.
    d.openFailed = false;
    if (!OpenLookupQuery(m_col, m_row))
        return;
    MoveToRecNo(*q, at);
    // A list showing this column must reload its rows before its highlight is set again.
    if (m_listCol == m_col) {
        d.dataSource->Reload();
        // Field 0 stays visible when the cell takes its value from that field; otherwise it is
        // only the ID.
        m_list->setColumnHidden(0, d.modeOfEntry != ToBeEntered);
        SyncListToQuery();
    }
}

// Unlike EvaluateCell, this replaces a value already in the cell and uses the column's expression
// without looking for a template. A failed evaluation leaves the cell as it was.
void TKorvexGrid::Calculate()
{
    const ColumnDef &d = column(m_col);
    if (d.expression.trimmed().isEmpty() || !Parser || !Parser->Evaluate(d.expression))
        return;
    const QString result = Parser->Result.toString();
    SetCells(m_col, m_row, isNumeric(m_col) && result == QLatin1String("0") ? QString() : result);
    FormatNumericCell(m_col, m_row);
}
