// Working in the text interface's grid: entering a cell commits the row left into its design object, the keys
// each cell takes, deleting rows with their objects, the purpose memo, and the grid and the inspector following
// each other.
#include "inspector/uKorvexTI.h"

#include "designer/Terminology.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/TEdocSplitter.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"
#include "platform/SqlDialect.h"
#include "repository/ui/uInputSQLWindow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace KorvexTI;

namespace {

// The six kinds a row below the document may hold.
bool IsControlKind(const QString &type)
{
    // Same compares in any case and lets an empty word match nothing, so a blank Type cell is
    // never a control kind. The document word is not in the list, so EnterCell tests for it
    // separately.
    for (const QString *word : {&TermField, &TermLED, &TermFillGrid, &TermUpdateDetails, &TermFrame, &TermMatchForm})
        if (Same(type, *word))
            return true;
    return false;
}

bool IsMapKind(const QString &type)
{
    return Same(type, TermLED) || Same(type, TermUpdateDetails) || Same(type, TermMatchForm) || Same(type, TermFillGrid);
}

// A name character of a row's kind: letters and digits, and "_" for fields or the blank for the other kinds.
bool NameCharacter(QChar c, bool field)
{
    // Only unaccented Latin letters and the digits 0 to 9 pass here; a test such as
    // QChar::isLetter would also let in letters of other alphabets.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    return field ? c == u'_' : c == u' ';
}

// Names are unique without regard to case, so the removal ignores case too; a name that is not in
// the list changes nothing.
void RemoveName(QStringList &names, const QString &name)
{
    names.removeIf([&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

void TfrmKorvexTI::setHint(int col)
{
    static const char *const hints[] = {"", "Control Type", "Control Name", "Control Caption", "Purpose"};
    Grid->Grid->setToolTip(col >= 1 && col <= 4 ? QLatin1String(hints[col]) : QString());
}

QString TfrmKorvexTI::inspectorKey() const
{
    // With no current property row the key is empty and matches none of the keys that gridKeyUp
    // and purposeChanged look for. It is upper-cased because they compare it with upper-case
    // words.
    const int row = Properties->CurrentRow();
    return row < 0 ? QString() : Properties->CellText(TfrmProperties::KeyCol, row).trimmed().toUpper();
}

// ---- Entering a cell and committing the row left

void TfrmKorvexTI::EnterCell(int col, int row)
{
    // Entering works in two halves: first the row being left, still CurrentRow, is checked and
    // committed, then the Saved values, the inspector and the memo are loaded from the new row. A
    // move within one row goes through both halves as well.
    if (row < 1 || row >= Grid->RowCount())
        return;
    EnteredCellText = Cell(col, row);
    setHint(col);
    if (col == 0)
        return;
    // The read-only state belongs to the whole column, so it is set again at each entry to suit
    // the row entered.
    Grid->SetColumnReadOnly(1, RowHoldsSystemField(row));
    LastEnteredRow = row;

    const int r = CurrentRow;
    if (r >= 1 && r < Grid->RowCount()) {
        const QString type = Cell(1, r);
        // A Type cell that was emptied or holds an unknown word means the object goes. Clearing
        // the type of a field named Amount calls DeleteObject with Amount and blanks cells 1 to 4,
        // while the row itself stays in the grid. If the deletion is refused, the old kind word
        // comes back.
        if (type.trimmed().isEmpty() || (!IsControlKind(type) && type != TermEDoc)) {
            if (DeleteObject(SavedName)) {
                for (int c = 1; c <= 4; ++c)
                    SetCell(c, r, QString());
            } else {
                SetCell(1, r, SavedKind);
            }
        } else {
            // Only a container must have a caption; the other control kinds may leave the cell
            // empty.
            if (Same(type, TermFrame) && Cell(3, r).isEmpty()) {
                Inform(QStringLiteral("Invalid Property Value."));
                SetCell(3, r, SavedCaption);
            }
            if (r == 1 && !Properties->ValidateTransDesc(Cell(3, 1))) {
                ShowMessage(QStringLiteral("Invalid Trans Description."));
                SetCell(3, 1, SavedTransDesc);
            }
            const QString name = Cell(2, r);
            // Row 1 holds the document id, which has to pass the id check as well as the check
            // made on every object name.
            const bool nameOk = r == 1 ? Properties->ValidateTransId(name) && Properties->ValidateObjectName(SavedName, name)
                                       : Properties->ValidateObjectName(SavedName, name);
            // One retry with the name put back; a name that fails again is left to the commit's own checks.
            if (!nameOk && m_enterDepth == 0) {
                Inform(Properties->FailureText);
                SetCell(2, r, SavedName);
                Properties->edtValue->setText(SavedName);
                if (row == 1 && col == 3)
                    SavedTransDesc = Cell(3, 1);
                // The counter is 1 during the nested call, which keeps that call from retrying
                // again. The destructor of Depth takes it back to 0 however the call ends, so the
                // next cell entry has its own retry.
                ++m_enterDepth;
                struct Depth
                {
                    int &depth;
                    ~Depth() { --depth; }
                } depth{m_enterDepth};
                // The second pass reads the name just put back, so the row's other cells are still
                // committed although the new name was refused.
                EnterCell(col, row);
                return;
            }
            CommitRow(type, SavedName, Cell(2, r), Cell(3, r), Cell(4, r));
            // The title is read from the cells after the commit, because CommitRow may have tidied
            // the name or put the old one back.
            if (type == TermEDoc)
                setWindowTitle(QStringLiteral("Text Interface            ") + Cell(3, r) + QStringLiteral("  ( ")
                               + Cell(2, r) + QStringLiteral(" )"));
        }
    }

    // These are taken after the commit, since re-entering the same row must remember the committed
    // texts. SavedName is the key by which the next commit or deletion finds the object, so it has
    // to match the object's present name.
    SavedKind = Cell(1, row);
    SavedName = Cell(2, row);
    SavedCaption = Cell(3, row);
    if (row == 1 && col == 3)
        SavedTransDesc = Cell(3, 1);
    Properties->RememberedName = SavedName;
    // CurrentRow moves only now, because CommitRow writes its corrections into the cells of
    // CurrentRow.
    CurrentRow = row;
    if (Cell(1, row).trimmed().isEmpty()) {
        Properties->ShownKind.clear();
        Properties->ClearGrid();
    }
    // Moving between columns of one row keeps the selection; it is rebuilt only when the row
    // differs from the one last refreshed. A row whose name finds no object leaves the selection
    // empty.
    if (RefreshedRow != row) {
        SelectedObjects.clear();
        if (DesignObject *o = FindObject(Cell(2, row)))
            SelectedObjects << o;
        if (!Cell(2, row).isEmpty())
            Properties->RefreshSelection();
        RefreshedRow = row;
    }
    // While this flag is set purposeChanged returns at once, so loading the memo is not taken for
    // typing and written back to the grid.
    m_fillingMemo = true;
    memPurpose->setPlainText(Cell(4, row));
    m_fillingMemo = false;
}

void TfrmKorvexTI::CommitRow(const QString &kind, const QString &oldName, const QString &newName, QString caption,
                             const QString &purpose)
{
    // Blanks at the ends are cut and inner runs become one blank, so "  Net   Total " is committed
    // as "Net Total".
    const QString before = oldName.simplified();
    const QString after = newName.simplified();
    // A row whose old name is not in use has no object to commit to, such as an empty row or one
    // whose object was just deleted.
    if (!UsedNames.contains(before, Qt::CaseInsensitive))
        return;
    if (after.isEmpty() && !kind.isEmpty()) {
        Inform(QStringLiteral("Invalid Property Value."));
        SetCell(2, CurrentRow, before);
        return;
    }
    const bool renamed = after != before;
    // A change of case only, such as amount to Amount, counts as a rename but skips the duplicate
    // test, where the name would collide with its own entry.
    if (renamed && after.toUpper() != before.toUpper() && UsedNames.contains(after, Qt::CaseInsensitive)) {
        Inform(QStringLiteral("Invalid name or name already exists."));
        SetCell(2, CurrentRow, before);
        return;
    }
    // A document id becomes table names: it must be an identifier.
    if (kind == TermEDoc && renamed && !SqlDialect::IsValidIdent(after)) {
        Inform(QStringLiteral("Invalid name or name already exists."));
        SetCell(2, CurrentRow, before);
        return;
    }
    // EnterCell checked the name as typed; this check sees the tidied one, and also catches a name
    // that failed again after the retry.
    if (Same(kind, TermField) && !Properties->ValidateObjectName(before, after)) {
        Inform(Properties->FailureText);
        SetCell(2, CurrentRow, before);
        return;
    }
    SetCell(2, CurrentRow, after);
    for (QString &used : UsedNames)
        if (used.compare(before, Qt::CaseInsensitive) == 0) {
            used = after;
            break;
        }
    // The object still carries the old name here, so it is looked up by that. Its name and its
    // UsedNames entry must change together, or lookups and the duplicate test would disagree.
    if (DesignObject *object = FindObject(before))
        object->Name = after;
    Properties->RememberedName = before;
    // A generated caption follows the renaming.
    const QString upper = caption.toUpper();
    // Only the start of the caption is compared, in any case. An empty kind word is skipped
    // because every text starts with an empty one, which would replace every caption by the name.
    for (const QString *word : {&TermField, &TermFrame, &TermLED, &TermMatchForm, &TermUpdateDetails, &TermFillGrid})
        if (!word->isEmpty() && upper.startsWith(word->toUpper())) {
            caption = after;
            SetCell(3, CurrentRow, caption);
            break;
        }
    // The name goes out under two keys and the caption under three, whatever the row's kind. The
    // pointers refer to the local texts, so a caption replaced above is the one sent.
    const std::pair<const char *, const QString *> values[] = {
        {"TRANSID", &after}, {"TRANSDESC", &caption}, {"NAME", &after},
        {"LABELCAPTION", &caption}, {"CAPTION", &caption}, {"PURPOSE", &purpose}};
    for (const auto &[key, value] : values)
        Properties->SetPropertyValue(QLatin1String(key), *value);
}

// ---- Keys of the grid

void TfrmKorvexTI::gridKeyPress(QChar &key)
{
    KorvexStringGrid *g = Grid->Grid;
    const int col = g->Col(), row = g->Row();
    // The key is passed by reference; setting it to the null character is how this handler refuses
    // it.
    const auto drop = [&] { key = QChar(); };
    static const char *const restricted[] = {"", "", "Name", "LabelCaption", "Purpose"};
    InspectedObject selected;
    if (!SelectedObjects.isEmpty())
        selected.Doc = SelectedObjects.first();
    if (DocumentIsSystem()
        || (col >= 2 && col <= 4 && selected && Properties->CheckRestriction(QLatin1String(restricted[col]), selected))) {
        drop();
        return;
    }
    if (RowHoldsSystemField(row)) {
        drop();
        return;
    }
    // The document's kind is fixed, so the column is locked as well as the key refused. EnterCell
    // sets the lock anew for the next row entered.
    if (row == 1 && col == 1) {
        Grid->SetColumnReadOnly(1, true);
        drop();
        return;
    }
    const bool field = Same(Cell(1, row), TermField);
    if (col == 2 && !NameCharacter(key, field)) {
        drop();
        return;
    }
    if (col == 3 && IsMapKind(Cell(1, row))) {
        drop();
        return;
    }
    if (col == 2) {
        // A document id has at most 5 characters, any other name at most 20.
        const int limit = row == 1 ? 5 : 20;
        QLineEdit *editor = g->Editor();
        const QString text = editor ? editor->text() : Cell(2, row);
        // Selected text will be replaced by the key, so it does not count. A name of 20 characters
        // with 5 selected counts as 15 and takes the key; a document id of 5 with none selected
        // refuses it.
        const int kept = int(text.size()) - int(editor && editor->hasSelectedText() ? editor->selectedText().size() : 0);
        if (kept >= limit && NameCharacter(key, true)) {
            drop();
            // A text already over the limit is not cut but replaced by the name the row was
            // entered with, in the open editor or else in the cell, and in the inspector's edit
            // box too.
            if (text.size() > limit) {
                if (editor)
                    editor->setText(SavedName);
                else
                    SetCell(2, row, SavedName);
                Properties->edtValue->setText(SavedName);
            }
        }
    }
}

void TfrmKorvexTI::gridKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    KorvexStringGrid *g = Grid->Grid;
    if (key == Qt::Key_Delete && RowHoldsSystemField(g->Row())) {
        key = 0;
        return;
    }
    // Down on the last row appends a row when that row holds text, or always while "Alaways Add Row" is on.
    if (key == Qt::Key_Down && modifiers == Qt::NoModifier && g->Row() == Grid->RowCount() - 1) {
        // The open editor is committed first, so that text still being typed counts as content of
        // the last row.
        g->CommitEditor();
        if (AlwaysAddRow || Grid->LastRowHasContent()) {
            Grid->AppendRow();
            g->FocusCell(g->Col(), Grid->RowCount() - 1);
        }
        // The key is used up whether or not a row was added; the cursor has already been placed on
        // a new row if there is one.
        key = 0;
    }
}

void TfrmKorvexTI::gridKeyUp()
{
    KorvexStringGrid *g = Grid->Grid;
    const int col = g->Col();
    // While a cell is being edited, the editor holds the newer text, so it is preferred to the
    // cell.
    const QString text = g->Editor() ? g->Editor()->text() : Cell(col, g->Row());
    const QString key = inspectorKey();
    // The typed text is mirrored only while the inspector stands on the matching property. Typing
    // a name while it stands on CAPTION leaves its edit box alone.
    if ((col == 2 && (key == QLatin1String("NAME") || key == QLatin1String("TRANSID")))
        || (col == 3 && (key == QLatin1String("TRANSDESC") || key == QLatin1String("CAPTION")
                         || key == QLatin1String("LABELCAPTION")))) {
        Properties->edtValue->setText(text);
    } else if (col == 4 && key == QLatin1String("PURPOSE")) {
        Properties->lblValue->setText(text);
        m_fillingMemo = true;
        memPurpose->setPlainText(text);
        m_fillingMemo = false;
    }
}

// ---- The purpose

void TfrmKorvexTI::purposeChanged()
{
    if (m_fillingMemo)
        return;
    const QString text = memPurpose->toPlainText();
    const int row = Grid->Grid->Row();
    // Only the cell is written here; the design object gets the purpose when CommitRow runs for
    // the row.
    if (row >= 1)
        Grid->Grid->SetCells(4, row, text);
    if (inspectorKey() == QLatin1String("PURPOSE"))
        Properties->lblValue->setText(text);
}

void TfrmKorvexTI::EditPurpose()
{
    if (SelectedObjects.isEmpty())
        return;
    InspectedObject selected;
    selected.Doc = SelectedObjects.first();
    if (Properties->CheckRestriction(QStringLiteral("Purpose"), selected)) {
        Inform(QStringLiteral("You can not open the Purpose dialog box."));
        return;
    }
    KorvexStringGrid *g = Grid->Grid;
    // Text still in the cell editor must reach the cell first, because the property and the dialog
    // are both filled from the cell below.
    g->CommitEditor();
    const int row = g->Row();
    Properties->SetPropertyValue(QStringLiteral("PURPOSE"), Cell(4, row));
    TfrmInputSQL dialog(Properties, this);
    dialog.SetEditMode(1, QStringLiteral("Purpose"));
    dialog.ReturnText = true;
    dialog.memInputSQL->setPlainText(Cell(4, row));
    dialog.exec();
    SetCell(4, row, dialog.ResultText);
    m_fillingMemo = true;
    memPurpose->setPlainText(dialog.ResultText);
    m_fillingMemo = false;
}

// ---- Deleting

bool TfrmKorvexTI::MayDelete(const QString &name) const
{
    // A row without a name has no object to protect, so it may go even in a system document.
    if (name.isEmpty())
        return true;
    if (DocumentIsSystem())
        return false;
    // The cast gives null both when no object has the name and when its kind carries no ownership
    // flags. Such rows, and objects not yet saved, may be deleted at every designer level.
    const auto *owned = dynamic_cast<const OwnedDesignObject *>(FindObject(name));
    if (!owned || owned->IsNew)
        return true;
    if (owned->System)
        return false;
    // Levels P and U each read their own permission flag; at any other level every saved object
    // that is not a system one may go.
    if (DesignerLevel() == QLatin1String("P"))
        return owned->CanBeDeleted1;
    if (DesignerLevel() == QLatin1String("U"))
        return owned->CanBeDeleted2;
    return true;
}

bool TfrmKorvexTI::DeleteElement(int row)
{
    if (row == 1) {
        Inform(QStringLiteral("You can not delete a ") + (MatchDocument ? TermMatchForm : TermEDoc) + u'.');
        return false;
    }
    const QString type = Cell(1, row);
    const QString name = Cell(2, row);
    if (!MayDelete(name)) {
        Inform(QStringLiteral("You can not delete the selected control"));
        return false;
    }
    // The first container in DocumentFrames has to stay, so a document keeps at least one.
    if (Same(type, TermFrame) && !DocumentFrames.isEmpty()
        && DocumentFrames.first()->Name.toUpper() == name.toUpper()) {
        Inform(QStringLiteral("You can not delete this ") + TermFrame + u'.');
        return false;
    }
    if (Same(type, TermField) && RowHoldsSystemField(row)) {
        Inform(QStringLiteral("You can not delete a system ") + TermField + u'.');
        return false;
    }
    if (Same(type, TermFrame)) {
        // Every control on the container must be deletable before anything goes.
        if (!controlsDeletable(FindFrame(name))) {
            Inform(QStringLiteral("You can not delete the selected control"));
            return false;
        }
        const int answer = MessageDlg(QStringLiteral("Are you sure you want to delete the selected ") + TermFrame
                                          + u'"' + name + QStringLiteral("\"."),
                                      TMsgDlgType::mtWarning, mbYes | mbNo);
        if (answer != mrYes)
            return false;
    }
    // The refusals and the question come before this call, so a false answer up to here leaves the
    // lists and the grid untouched. Only containers ask; other rows go without a question.
    if (!DeleteObject(name))
        return false;
    // Row 1 was refused above, so row is at least 2 and the row above always exists.
    Grid->Grid->SetCursor(qMax(1, Grid->Grid->Col()), row - 1);
    Grid->CurrentRow = row - 1;
    Properties->ShownKind.clear();
    // If the deleted row is still CurrentRow, its old name has left UsedNames, so the commit
    // inside this call ends without writing to any object.
    EnterCell(1, row - 1);
    return true;
}

bool TfrmKorvexTI::controlsDeletable(const DesignObject *frame) const
{
    // Without a container object there are no controls that could forbid the deletion.
    if (!frame)
        return true;
    for (const DesignObject *o : AllObjects) {
        if (o->Parent != frame || (o->Kind() != DesignKind::Field && !IsMap(o->Kind())))
            continue;
        // The row deletion refuses system fields as well.
        if (!MayDelete(o->Name)
            || (o->Kind() == DesignKind::Field && static_cast<const TDesignerField *>(o)->System))
            return false;
    }
    return true;
}

void TfrmKorvexTI::recordSaved(DesignObject *object)
{
    if (object->Kind() == DesignKind::Field) {
        auto *field = static_cast<TDesignerField *>(object);
        // New fields have no stored column to account for. For a field saved in table A, moved to
        // B and then deleted, the early return keeps A as the table to clear.
        if (field->IsNew || MovedFields.contains(field))
            return;
        // The table it leaves is the one it was saved in: a field moved since the last save is recorded already.
        if (const TDesignerFrame *frame = field->Frame())
            field->DeletedTableName = frame->TABLENAME;
        MovedFields << field;
    } else if (object->Kind() == DesignKind::MatchForm) {
        auto *map = static_cast<TDesignerMatchForm *>(object);
        if (!map->IsNew && !RemovedMatchForms.contains(map))
            RemovedMatchForms << map;
    }
}

bool TfrmKorvexTI::DeleteObject(const QString &name)
{
    DesignObject *object = FindObject(name);
    if (!object)
        return true;
    // A label has no row and is not removed by itself; it goes with its field or its container
    // further down.
    if (object->Kind() == DesignKind::Label)
        return true;
    QStringList controls;
    QList<DesignObject *> looseLabels;
    if (object->Kind() == DesignKind::Frame) {
        // This check comes before the first change, so a refusal leaves the container whole.
        if (!controlsDeletable(object)) {
            Inform(QStringLiteral("You can not delete the selected control"));
            return false;
        }
        for (DesignObject *o : std::as_const(AllObjects)) {
            if (o->Parent != object)
                continue;
            if (o->Kind() == DesignKind::Field || IsMap(o->Kind())) {
                // Names are collected instead of deleting at once, because deleting a control
                // changes AllObjects while this loop runs over it.
                controls << o->Name;
            } else if (o->Kind() == DesignKind::Label && !static_cast<TDesignerLabel *>(o)->LinkedField) {
                looseLabels << o;
            }
        }
        auto *frame = static_cast<TDesignerFrame *>(object);
        // Frame numbers follow the place in this list, so removing the second of three containers
        // turns number 3 into number 2.
        DocumentFrames.removeOne(frame);
        // The container leaves its screen area too, so a save writes no area holding it.
        for (const auto &panel : Doc.Layout.Panels)
            if (panel->Frames.contains(frame)) {
                // The area holding the container is made current before the splitter removes it,
                // and the loop then stops instead of going on over the areas.
                Doc.Layout.CurrentPanel = panel.get();
                Splitter->RemoveFrame(frame, false);
                break;
            }
    }
    // A field takes its linked label along, and the label's name becomes free for use again.
    if (object->Kind() == DesignKind::Field)
        if (TDesignerLabel *label = static_cast<TDesignerField *>(object)->Label) {
            AllObjects.removeOne(label);
            RemoveName(UsedNames, label->Name);
        }
    // Keeping the pointer for the next save is sound because leaving AllObjects does not free the
    // object; the window owns it until it closes.
    recordSaved(object);
    AllObjects.removeOne(object);
    RemoveName(UsedNames, object->Name);
    SelectedObjects.removeOne(object);
    for (DesignObject *label : std::as_const(looseLabels)) {
        AllObjects.removeOne(label);
        RemoveName(UsedNames, label->Name);
    }
    // Each control goes through the grid's row deletion, which asks DeleteElement and so removes
    // its object too. The row is looked up again each time, because every deletion moves the rows
    // below it up.
    for (const QString &control : std::as_const(controls))
        if (const int row = RowOfName(control); row > 1)
            Grid->DeleteRow(row);
    return true;
}
