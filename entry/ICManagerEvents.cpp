// The field runtime of the screen manager: the evaluator's host hooks, the script events, the focus moves between
// fields and frames, and the screen functions that scripts call (activatefield, allowframechange, ...).
#include "entry/ICManagerFields.h"
#include "entry/ICManagerRows.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "expr/EvalEvents.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"

#include <QApplication>
#include <QMenu>
#include <QTableView>

using namespace ICManagerRows;
using namespace ICManagerFields;

namespace {

void TraceLine(const QString &line)
{
    if (TraceOn())
        Trace(line);
}

// The PARAMETERS cursor goes back to the row it stood on when the scope ends.
struct KeepRow
{
    TQuery *q;
    int recNo;
    // A null or closed query gives record number 0, which makes the destructor do nothing. The
    // query is borrowed and must outlive the scope.
    explicit KeepRow(TQuery *query) : q(query), recNo(query && query->Active() ? query->RecNo() : 0) {}
    ~KeepRow()
    {
        if (!q || !q->Active() || recNo < 1)
            return;
        // Record numbers count from 1, so row 3 is reached by First and two steps of Next. The
        // walk ends early if the query now has fewer rows.
        q->First();
        for (int i = 1; i < recNo && !q->Eof(); ++i)
            q->Next();
    }
};

// Text that is no whole number gives 0, which is no valid frame number, since frames count from 1.
int ToInt(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// Connects the evaluator to this manager: what a script reads, sets or calls by name arrives in
// the methods below. The lambdas capture this, so the evaluator must not call them once the
// manager is gone.
void TICManager::HookEvaluator()
{
    TKorvexEVAL &e = *m_eval;
    e.DatabaseName = DatabaseName;
    e.OwnerComponent = this;
    e.OnGetCell = [this](const QString &name, int row, double &id, QString &value) {
        value = GetFieldValue(name, row);
        // The id does not come back from the call itself but through the shared member m_lastId,
        // so it is read right after GetFieldValue, before another read can change it.
        id = m_lastId;
    };
    e.OnSetCell = [this](const QString &name, int row, const QString &value) { SetFieldValue(name, row, value); };
    e.OnSetProperty = [this](const QString &name, const QString &property, const QString &value) {
        SetControlProperty(name, property, value);
    };
    e.OnAddRow = [this](const QString &caption) { EvalAddRow(caption); };
    e.OnDeleteRow = [this](const QString &caption, int row) { EvalDeleteRow(caption, row); };
    e.OnInitGrid = [this](int n) { EvalInitGrid(n); };
    e.OnSetSequence = [this](const QString &id, const QString &field, const QString &prefix) {
        EvalSetSequence(id, field, prefix);
    };
    e.OnGetSqlValue = [this](const QString &sql, const QString &field, QString &value) {
        value = EvalGetSqlValue(sql, field);
    };
    e.OnFireSql = [this](const QString &name, const QString &sql) { EvalFireSql(name, sql); };
    e.OnSqlGet = [this](const QString &name, const QString &field, QString &value) { value = EvalSqlGet(name, field); };
    e.OnFindRecord = [this](const QString &name, const QString &field, const QString &value, QString &found) {
        found = EvalFindRecord(name, field, value);
    };
    e.OnDeleteTempFile = [this](const QString &name) { DeleteDraft(name); };
    e.OnLoadTempFile = [this](const QString &name) { return EvalLoadDraft(name); };
    e.OnResetActiveComp = [this] { EvalResetActiveComp(); };
    e.OnActivateField = [this](const QString &name, int row) { EvalActivateField(name, row); };
    e.OnAllowFrameChange = [this](int n, const QString &flag) { EvalAllowFrameChange(n, flag); };
    e.OnAllowFieldChange = [this](const QString &target, const QString &flag) { EvalAllowFieldChange(target, flag); };
    e.OnRefreshField = [this](const QString &name) { EvalRefreshField(name); };
    e.OnRefreshFrame = [this](int n) { EvalRefreshFrame(n); };
}

// -- Events -------------------------------------------------------------------------------------------------------

void TICManager::FireEvent(const QString &fieldName, const QString &eventName)
{
    // An event is a label line in the script. The label is built from the event and its argument,
    // searched for, and the script is run from there; without a script or a matching label the
    // event does nothing.
    if (m_script.isEmpty())
        return;
    const QString event = eventName.trimmed().toLower();
    QString argument = fieldName.trimmed().toLower();
    // Stored before the rewrite for onscroll below, so for that event it holds the frame number as
    // text and not the frame name.
    m_lastEventArg = argument;
    if (event == u"onscroll")
        argument = GetCommaItem(FrameNames, ToInt(argument)).trimmed().toLower();
    const QString label = EventLabel(event, argument);
    qsizetype line = -1;
    // The whole line must equal the label apart from case, and the first match wins, so a second
    // block with the same label is never reached.
    for (qsizetype i = 0; i < m_script.size(); ++i)
        if (m_script.at(i).compare(label, Qt::CaseInsensitive) == 0) {
            line = i;
            break;
        }
    if (line < 0)
        return;
    CheckStatusBlock(m_script, line, event, m_transId);
    TraceLine(QStringLiteral("#savelevel#"));
    TraceLine(QStringLiteral("# 1#Executing ") + label);
    // The level goes back also when the script fails, so that later lines keep their indentation.
    struct ResetLevel
    {
        ~ResetLevel() { TraceLine(QStringLiteral("#resetlevel#")); }
    } reset;
    // The evaluator gets a pointer and not a copy, so m_script must stay in place while the script
    // runs.
    m_eval->Script = &m_script;
    // The argument is one more than the zero-based index of the label: a label at index 4 gives 5.
    m_eval->RunScript(int(line) + 1);
}

// -- Focus and navigation -----------------------------------------------------------------------------------------

bool TICManager::LocateParameter(const QString &name)
{
    // Gives false when the query is missing or closed. A successful search moves the shared
    // PARAMETERS cursor, so callers that must keep their row hold a KeepRow around it.
    return m_parameters && m_parameters->Active()
           && m_parameters->Locate(QStringLiteral("Name"), name.trimmed(), TQuery::CaseInsensitive);
}

// Goes through FocusTarget because a list edit takes the focus in its inner edit. A null control
// is ignored.
void TICManager::FocusControl(QWidget *control)
{
    if (QWidget *target = FocusTarget(control))
        target->setFocus(Qt::OtherFocusReason);
}

// Works on the first frame only. A grid takes the focus itself; in a scroll frame the controls are
// tried in order, and those that cannot be entered have their enter and exit processing run on the
// way, so that their expressions are computed before the user starts.
void TICManager::FocusFirstField()
{
    QWidget *first = m_frames.isEmpty() ? nullptr : m_frames.first();
    if (!first)
        return;
    if (auto *grid = qobject_cast<TKorvexGrid *>(first)) {
        grid->InnerGrid()->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto *box = qobject_cast<TScrollFrame *>(first);
    if (!box)
        return;
    // The controls of the frame in tab order: the order in which the builder created them.
    for (const QPointer<QWidget> &c : std::as_const(m_controls)) {
        TFieldControl *field = AsField(c);
        if (!field || c->parentWidget() != box->Content())
            continue;
        // isHidden tells only whether the control itself was hidden, so a field on a sheet that is
        // not in front still qualifies, and its sheet is brought forward below.
        if (!c->isHidden() && FocusTarget(c)->focusPolicy() & Qt::TabFocus) {
            for (const QPointer<TPageControl> &pages : std::as_const(m_pageControls))
                if (pages && pages->isAncestorOf(box)) {
                    // AllowChange is raised just around the switch made by the program and lowered
                    // again afterwards.
                    pages->AllowChange = true;
                    pages->setCurrentIndex(0);
                    pages->AllowChange = false;
                }
            FocusControl(c);
            return;
        }
        RunEnterExit(c);
    }
}

void TICManager::SetCurrentField(const QString &fieldName)
{
    // Scripts read the current field from this variable, so it is set even when the PARAMETERS
    // query is closed.
    m_eval->RegisterVariable(QStringLiteral("activefield"), u'c', fieldName);
    if (!m_parameters || !m_parameters->Active())
        return;
    // A cursor past the last row (left there by a scan) is on no field, so it is located too.
    if (m_parameters->Eof()
        || Col(*m_parameters, QStringLiteral("Name")).trimmed().toLower() != fieldName.trimmed().toLower())
        LocateParameter(fieldName);
}

// Finds the next enterable control after a field is left and computes the fields passed on the
// way. The result stays in m_nextEnterable for MoveToNextField, and m_walked tells
// EvalResetActiveComp whether a forward walk took place. Both are reset first, so a call that
// returns early leaves nothing from an earlier walk.
void TICManager::AdvanceAfterExit(QWidget *control, int &)
{
    m_walked = false;
    m_nextEnterable = nullptr;
    const qsizetype at = m_controls.indexOf(control);
    if (at < 0)
        return;
    // The user moved backward or stayed: the window's active control is this one or one created before it.
    QWidget *active = QApplication::focusWidget();
    // The control just left is part of the range, which covers the case of staying. isAncestorOf
    // is needed for composite controls, where the focus sits on an inner widget.
    for (qsizetype i = 0; i <= at; ++i) {
        QWidget *c = m_controls.at(i);
        if (c && active && (c == active || c->isAncestorOf(active)))
            return;
    }
    // The walk is bound to the frame of the control that follows, not to the frame of the one
    // left. At the start of a new frame it therefore goes on into that frame.
    int f = 0;
    if (at + 1 < m_controls.size())
        if (TFieldControl *next = AsField(m_controls.at(at + 1)))
            f = next->FrameNo;
    m_walked = true;
    for (qsizetype i = at + 1; i < m_controls.size(); ++i)
        if (m_controls.at(i) && PassOrStop(m_controls.at(i), f))
            break;
    // The focus moves only on the request "y", which EvalResetActiveComp makes out of "t". The
    // request is set to "n" afterwards, so it serves one walk.
    if (m_nextEnterable && m_focusRequest == u'y')
        FocusControl(m_nextEnterable);
    m_focusRequest = u'n';
}

// True to stop the walk: a field of another frame, or an enterable field (which becomes the next one). Fields
// the user cannot enter have their expressions computed on the way.
bool TICManager::PassOrStop(QWidget *control, int frameNo)
{
    TFieldControl *field = AsField(control);
    if (!field)
        return false;
    if (field->FrameNo != frameNo)
        return true;
    if (!control->isHidden() && !IsReadOnly(control)) {
        m_nextEnterable = control;
        return true;
    }
    // RunEnterExit detaches the after-exit hook, so computing a passed field does not start
    // another walk inside this one.
    RunEnterExit(control);
    return false;
}

// Leaves the field on the current PARAMETERS row and chooses the next target. The control found by
// the exit walk comes first, if it lies in the same frame; otherwise the following rows are
// searched, and a hit in another frame hands over to MoveToFrame.
void TICManager::MoveToNextField()
{
    if (!m_parameters || !m_parameters->Active() || m_parameters->Eof())
        return;
    const int f = int(IdColumn(*m_parameters, QStringLiteral("FrameNo")));
    const QString name = Col(*m_parameters, QStringLiteral("Name")).trimmed();
    QWidget *control = FieldControl(name);
    int column = 0;
    if (!control) {
        // For a grid column the grid itself decides which cell comes next.
        if (TKorvexGrid *grid = FindGridColumn(name, &column))
            grid->MoveToNextCell();
        return;
    }
    if (qobject_cast<TKorvexMemo *>(control))
        return;
    TFieldControl *field = AsField(control);
    if (!field)
        return;
    // The exit must run before the tests below, because they read m_nextEnterable and
    // m_pendingActivation, which the walk and the scripts may set.
    if (auto *e = qobject_cast<TKorvexEdit *>(control))
        e->RunDoExitUnchecked();
    else if (auto *l = qobject_cast<TFromListEdit *>(control))
        l->RunDoExitUnchecked();
    if (m_nextEnterable) {
        // A script has already chosen a field through EvalActivateField, so the focus is left
        // where the script put it. The mark is cleared and so holds back one move.
        if (!m_pendingActivation.isEmpty()) {
            m_pendingActivation.clear();
            return;
        }
        if (AsField(m_nextEnterable) && AsField(m_nextEnterable)->FrameNo == f) {
            FocusControl(m_nextEnterable);
            return;
        }
    }
    m_pendingActivation.clear();
    // Holds the move back once: the count goes from 1 to 2, and the next call finds 2 and goes on.
    if (field->MessageCount == 1) {
        field->MessageCount = 2;
        return;
    }
    const int current = m_parameters->RecNo();
    QWidget *next = nullptr;
    bool nextIsGridColumn = false;
    int nextFrame = 0;
    for (m_parameters->Next(); !m_parameters->Eof(); m_parameters->Next()) {
        const int n = int(IdColumn(*m_parameters, QStringLiteral("FrameNo")));
        // Frame numbers count from 1 and the kinds from 0, so frame 3 reads index 2. Rows with a
        // number outside the list, or of a frame whose kind is not "N", are passed over.
        if (n < 1 || n > m_frameKinds.size() || m_frameKinds.at(n - 1) != u'N')
            continue;
        const QString rowName = Col(*m_parameters, QStringLiteral("Name")).trimmed();
        if (QWidget *c = FieldControl(rowName); c && AsField(c)) {
            next = c;
            nextFrame = n;
            break;
        }
        if (FindGridColumn(rowName)) {
            nextIsGridColumn = true;
            nextFrame = n;
            break;
        }
    }
    if (!next && !nextIsGridColumn) {
        KeepRow back(m_parameters);
        Q_UNUSED(back);
        m_parameters->First();
        for (int i = 1; i < current && !m_parameters->Eof(); ++i)
            m_parameters->Next();
        return;
    }
    // Within the same frame the focus moves only to a field that is shown and not read-only;
    // otherwise it stays. The PARAMETERS cursor remains on the row found.
    if (nextFrame == f) {
        if (next && !next->isHidden() && !IsReadOnly(next))
            FocusControl(next);
        return;
    }
    // The search starts from the frame being left, so the target is the next shown frame, which
    // need not be the frame of the row found.
    MoveToFrame(1, f);
}

bool TICManager::FrameIsShown(int frameNo) const
{
    // Tests the frame's own hidden flag, so a frame on a sheet that is not in front counts as
    // shown. MoveToFrame relies on this to reach frames on other sheets.
    QWidget *frame = GetFrame(frameNo);
    return frame && !frame->isHidden();
}

// Goes to the nearest shown frame, forward for any direction other than 0 and backward for 0, and
// wraps at both ends. With fewer than two frames there is nowhere to go.
void TICManager::MoveToFrame(int direction, int frameNo)
{
    const int count = int(m_frames.size());
    if (count <= 1)
        return;
    int n = frameNo;
    bool found = false;
    // With 3 frames, going forward from 3 gives 4, which wraps to 1; if frame 1 is hidden, 2 is
    // tried next. The step count lets the last try be the starting frame, so the loop ends even
    // when no frame is shown.
    for (int step = 0; step < count; ++step) {
        n += direction != 0 ? 1 : -1;
        if (n > count)
            n = 1;
        if (n < 1)
            n = count;
        if (FrameIsShown(n)) {
            found = true;
            break;
        }
    }
    if (!found)
        return;
    QWidget *frame = GetFrame(n);
    frame->raise();
    // Brings the sheet that holds the frame to the front. It is called before the focus is set, so
    // that the target is not on a sheet behind.
    auto showSheet = [this, frame] {
        for (const QPointer<TPageControl> &pages : std::as_const(m_pageControls)) {
            if (!pages)
                continue;
            for (int i = 0; i < pages->count(); ++i)
                if (pages->widget(i)->isAncestorOf(frame)) {
                    pages->AllowChange = true;
                    pages->setCurrentIndex(i);
                    pages->AllowChange = false;
                    return;
                }
        }
    };
    if (auto *grid = qobject_cast<TKorvexGrid *>(frame)) {
        showSheet();
        grid->InnerGrid()->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto *box = qobject_cast<TScrollFrame *>(frame);
    if (!box)
        return;
    // The sheet is switched only after a field that is not hidden has been found, so a scroll
    // frame without one does not change the sheet.
    for (const QPointer<QWidget> &c : std::as_const(m_controls)) {
        if (!c || !AsField(c) || c->parentWidget() != box->Content() || c->isHidden())
            continue;
        showSheet();
        FocusControl(c);
        return;
    }
}

// A number outside the list counts as allowed; inside it only "t" allows the change, so the space
// stored for an empty flag forbids it.
bool TICManager::IsFrameChangeAllowed(int frameNo) const
{
    return frameNo < 1 || frameNo > m_allowedChange.size() || m_allowedChange.at(frameNo - 1) == u't';
}

// -- Screen functions ---------------------------------------------------------------------------------------------

void TICManager::EvalAllowFrameChange(int frameNo, const QString &flag)
{
    if (frameNo < 1 || frameNo > m_allowedChange.size())
        return;
    const QString f = flag.trimmed().toLower();
    // Only the first letter is kept. The test for an empty flag is needed because at(0) must not
    // be called on an empty string.
    m_allowedChange[frameNo - 1] = f.isEmpty() ? u' ' : f.at(0);
    if (!IsGridFrameNo(frameNo))
        return;
    if (QMenu *menu = GridPopupMenu(GetFrame(frameNo))) {
        const QList<QAction *> items = menu->actions();
        // These are indexes counted from 0, so the third and fourth menu entries are meant; a
        // shorter menu is left as it is.
        for (int i : {2, 3})
            if (i < items.size())
                items.at(i)->setVisible(f == u"t");
    }
}

// Takes the name as spelled in the PARAMETERS row and looks for a grid column first, then for a
// field control. It moves the PARAMETERS cursor; EvalAllowFieldChange puts it back.
void TICManager::SetAllowEntry(const QString &fieldName, bool allow)
{
    if (!LocateParameter(fieldName))
        return;
    const QString name = Col(*m_parameters, QStringLiteral("Name")).trimmed();
    int column = 0;
    if (TKorvexGrid *grid = FindGridColumn(name, &column)) {
        grid->SetColumnAllowEntry(column, allow);
        return;
    }
    if (TFieldControl *field = AsField(FieldControl(name)))
        field->AllowEntry = allow;
}

// The target is either a field name or "frameno=" with a number, which stands for the fields of
// that frame. Any flag other than "t" forbids entry.
void TICManager::EvalAllowFieldChange(const QString &target, const QString &flag)
{
    if (!m_parameters || !m_parameters->Active())
        return;
    KeepRow back(m_parameters);
    const bool allow = flag.trimmed().toLower() == u"t";
    const QString t = target.toLower();
    const qsizetype at = t.indexOf(QStringLiteral("frameno="));
    if (at < 0) {
        SetAllowEntry(target, allow);
        return;
    }
    // The 8 is the length of "frameno=": in "frameno=3" the text starts at 0, and what follows
    // position 8 is "3".
    const int n = ToInt(t.mid(at + 8));
    // The names are gathered first because SetAllowEntry moves the same cursor, which would upset
    // a scan still under way.
    QStringList names;
    for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next())
        if (IdColumn(*m_parameters, QStringLiteral("FrameNo")) == n)
            names << Col(*m_parameters, QStringLiteral("Name")).trimmed();
    for (const QString &name : std::as_const(names))
        SetAllowEntry(name, allow);
}

// Puts the focus on a field or grid cell for a script. The cursor is left on the field's row, and
// an unknown name changes nothing.
void TICManager::EvalActivateField(const QString &fieldName, int row)
{
    if (!LocateParameter(fieldName))
        return;
    const QString name = Col(*m_parameters, QStringLiteral("Name")).trimmed();
    // Set before the focus moves, so that code run by the move already sees it; MoveToNextField
    // reads it to leave the script's choice alone.
    m_pendingActivation = name;
    int column = 0;
    if (QWidget *c = FieldControl(name.trimmed()); c && AsField(c)) {
        FocusControl(c);
    } else if (TKorvexGrid *grid = FindGridColumn(name, &column)) {
        grid->InnerGrid()->setFocus(Qt::OtherFocusReason);
        // Row 0 stands for the row the grid is on.
        grid->SelectCell(column, row != 0 ? row : grid->Row());
    }
}

void TICManager::EvalResetActiveComp()
{
    // Only a forward walk of AdvanceAfterExit can leave something to repair here.
    if (!m_walked)
        return;
    if (m_focusRequest == u't') {
        m_focusRequest = u'y';
        return;
    }
    QWidget *c = m_rememberedControl;
    // The remembered control is lost when it is gone, when it or its parent is hidden, or when Tab
    // cannot reach it. The focus then goes to the next shown frame after the one in the
    // activeframe variable.
    const bool lost = !c || c->isHidden() || (c->parentWidget() && c->parentWidget()->isHidden())
                      || !(c->focusPolicy() & Qt::TabFocus);
    if (lost)
        MoveToFrame(1, ToInt(m_eval->GetVariable(QStringLiteral("activeframe"))));
    m_focusRequest = u'n';
}

// Computes a field again: a control by running its enter and exit processing, a grid column by
// evaluating its cell in each row whose state is not 0. The result is true also for a name that is
// not found.
bool TICManager::EvalRefreshField(const QString &fieldName)
{
    KeepRow back(m_parameters);
    const QString name = LocateParameter(fieldName) ? Col(*m_parameters, QStringLiteral("Name")).trimmed() : fieldName;
    if (QWidget *c = FieldControl(name.trimmed()); c && AsField(c)) {
        RunEnterExit(c);
        return true;
    }
    int column = 0;
    if (TKorvexGrid *grid = FindGridColumn(name, &column)) {
        const int col = grid->Col(), row = grid->Row();
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
            if (grid->GetRowState(r) != 0)
                grid->EvaluateCell(column, r);
        // The selection noted before the loop is set again, in case evaluating the cells has moved
        // it.
        grid->SelectCell(col, row);
        grid->InnerGrid()->viewport()->update();
    }
    return true;
}

// Frame 0 is accepted and does nothing. A grid is evaluated row by row, from left to right; for
// another frame each of its fields goes through EvalRefreshField.
bool TICManager::EvalRefreshFrame(int frameNo)
{
    if (frameNo == 0)
        return true;
    KeepRow back(m_parameters);
    if (auto *grid = qobject_cast<TKorvexGrid *>(GetFrame(frameNo))) {
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r)
            if (grid->GetRowState(r) != 0)
                for (int c = grid->FirstDataColumn(); c < grid->ColCount(); ++c)
                    grid->EvaluateCell(c, r);
        grid->InnerGrid()->viewport()->update();
        return true;
    }
    if (!m_parameters || !m_parameters->Active())
        return true;
    QStringList names;
    for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
        const int n = int(IdColumn(*m_parameters, QStringLiteral("FrameNo")));
        // Ending here relies on the rows being ordered by frame number.
        if (n > frameNo)
            break;
        if (n == frameNo)
            names << Col(*m_parameters, QStringLiteral("Name")).trimmed();
    }
    // Done after the scan, since EvalRefreshField searches with the same cursor.
    for (const QString &name : std::as_const(names))
        EvalRefreshField(name);
    return true;
}

// Switching off lets each field be empty; switching on restores what its row says in the Empty
// column, where only "t" permits it.
void TICManager::SetValidation(bool on)
{
    if (!m_parameters || !m_parameters->Active())
        return;
    KeepRow back(m_parameters);
    for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
        if (IdColumn(*m_parameters, QStringLiteral("FrameNo")) > FrameCount)
            break;
        const bool mayBeEmpty = !on || Col(*m_parameters, QStringLiteral("Empty")).trimmed().toLower() == u"t";
        const QString name = Col(*m_parameters, QStringLiteral("Name")).trimmed();
        int column = 0;
        if (TFieldControl *field = AsField(FieldControl(name))) {
            field->CanBeEmpty = mayBeEmpty;
            field->Validation = on;
        } else if (TKorvexGrid *grid = FindGridColumn(name, &column)) {
            // This switch belongs to the whole grid and is set again for each of its columns,
            // while the permission to be empty is set per column.
            grid->Validation = on;
            grid->SetColumnCanBeEmpty(column, mayBeEmpty);
        }
    }
}
