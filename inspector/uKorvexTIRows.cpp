// The rows of the text interface: which kinds exist and where each may stand, adding and inserting rows, the
// design object of a row and its container, and the rows rebuilt from the object lists.
#include "inspector/uKorvexTI.h"

#include "designer/Terminology.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "designer/ui/NewDocumentNames.h"
#include "designer/ui/TEdocSplitter.h"
#include "designer/ui/TSelection.h"
#include "inspector/uProperties.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QPlainTextEdit>

// Keeps a four-column grid (kind, name, caption, purpose) and the design objects behind it in
// step: row 1 is the document, and below it each container row is followed by the rows that belong
// to it. A new kind goes through SetRowKind, which checks the place, deletes the object the row
// had, and lets CreateRowObject make the next one. CreateRowObject enters the object in AllObjects
// and UsedNames and has AttachToContainer derive its container from the rows above it. In the
// other direction FillGrid rebuilds the rows from DocumentFrames and AllObjects. The Saved values
// describe the row last entered, so they must be set or cleared whenever rows move or change kind.
bool KorvexTI::Same(const QString &text, const QString &word)
{
    // An empty word matches nothing, not even an empty text, so a blank kind cell is not taken for
    // a term that happens to be empty.
    return !word.isEmpty() && text.compare(word, Qt::CaseInsensitive) == 0;
}

void KorvexTI::Inform(const QString &text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

bool KorvexTI::IsMap(DesignKind kind)
{
    return kind == DesignKind::LED || kind == DesignKind::MatchForm || kind == DesignKind::FillGrid
        || kind == DesignKind::UpdateDetails;
}

using namespace KorvexTI;

// ---- Looking up rows and objects

QString TfrmKorvexTI::Cell(int col, int row) const
{
    return Grid->Grid->Cells(col, row);
}

// The editor is cancelled before the cell is written, so text still open in it cannot replace the
// new value later.
void TfrmKorvexTI::SetCell(int col, int row, const QString &text)
{
    KorvexStringGrid *g = Grid->Grid;
    // A cell being edited shows the new text at once.
    if (g->Col() == col && g->Row() == row && g->Editor())
        g->CancelEditor();
    g->SetCells(col, row, text);
}

// Gives the first object in list order whose name matches without regard to case, or null. Null is
// also the answer for an empty name, so an unnamed object cannot be found this way.
DesignObject *TfrmKorvexTI::FindObject(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (DesignObject *o : AllObjects)
        if (o->Name.compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

TDesignerFrame *TfrmKorvexTI::FindFrame(const QString &name) const
{
    for (TDesignerFrame *f : DocumentFrames)
        if (!name.isEmpty() && f->Name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// Searches from row 1, which leaves 0 free to mean that no row carries the name. Callers must test
// for 0 before they write to the row.
int TfrmKorvexTI::RowOfName(const QString &name) const
{
    if (name.isEmpty())
        return 0;
    for (int r = 1; r < Grid->RowCount(); ++r)
        if (Cell(2, r).compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

// The document object counts only while it is first in AllObjects. Code that reorders or refills
// the list has to keep it there, or this returns null and the checks that rely on it see no
// document row.
TDesignerEDoc *TfrmKorvexTI::RowDocument() const
{
    return !AllObjects.isEmpty() && AllObjects.first()->Kind() == DesignKind::EDoc
        ? static_cast<TDesignerEDoc *>(AllObjects.first())
        : nullptr;
}

bool TfrmKorvexTI::DocumentIsSystem() const
{
    const TDesignerEDoc *row = RowDocument();
    return Doc.System || (row && row->System);
}

// An unknown or empty name gives false, because FindObject returns null for it. The kind is tested
// before the cast.
bool TfrmKorvexTI::RowHoldsSystemField(int row) const
{
    const DesignObject *o = FindObject(Cell(2, row));
    return o && o->Kind() == DesignKind::Field && static_cast<const TDesignerField *>(o)->System;
}

// A system document refuses in every case. A new document, or one without a document object,
// accepts; a stored one follows its first flag at level P, its second at level U, and accepts at
// other levels.
bool TfrmKorvexTI::MayAddFrames() const
{
    if (DocumentIsSystem())
        return false;
    const TDesignerEDoc *row = RowDocument();
    if (AllObjects.isEmpty() || m_docRowIsNew || !row)
        return true;
    if (DesignerLevel() == QLatin1String("P"))
        return row->CanAddFrames1;
    if (DesignerLevel() == QLatin1String("U"))
        return row->CanAddFrames2;
    return true;
}

// ---- Kinds and the add items

bool TfrmKorvexTI::KindAllowed(const QString &kind) const
{
    // The document's kind passes even when AllowedKinds lacks it. The test for an empty kind keeps
    // a blank cell from passing should the document's term be empty too.
    return AllowedKinds.contains(kind, Qt::CaseInsensitive) || (!kind.isEmpty() && kind == TermEDoc);
}

// The steps build on each other: first everything but the container item is off, then a container
// in row 2 turns the rest on, and last the level overrides that. The container item stays on here
// whatever the document allows, because SetRowKind asks MayAddFrames when the row is really made.
void TfrmKorvexTI::EnableAddItems()
{
    for (QAction *a : {mnuNewField, mnuNewLinkEntryDoc, mnuNewMatchForm, mnuNewFillGrid, mnuNewUpdateDetails})
        a->setEnabled(false);
    mnuNewFrame->setEnabled(true);
    // Rows count from 0, so row 2 exists only when the count is at least 3.
    if (Grid->RowCount() > 2 && Same(Cell(1, 2), TermFrame))
        for (QAction *a : {mnuNewField, mnuNewLinkEntryDoc, mnuNewMatchForm, mnuNewFillGrid, mnuNewUpdateDetails})
            a->setEnabled(true);
    const QString level = DesignerLevel().toUpper();
    // Level P offers these two even without a container in row 2; SetRowKind still refuses them if
    // no container stands above the chosen row. The field item keeps the state the row 2 test gave
    // it, at both levels.
    if (level == QLatin1String("P")) {
        mnuNewFillGrid->setEnabled(true);
        mnuNewUpdateDetails->setEnabled(true);
        mnuNewLinkEntryDoc->setEnabled(false);
        mnuNewMatchForm->setEnabled(false);
    } else if (level == QLatin1String("U")) {
        for (QAction *a : {mnuNewFillGrid, mnuNewUpdateDetails, mnuNewLinkEntryDoc, mnuNewMatchForm})
            a->setEnabled(false);
    }
}

// ---- Adding and inserting rows

int TfrmKorvexTI::emptyRowFrom(int row) const
{
    // A kind of blanks counts as empty. The result 0 means that no free row was found, so the
    // search should start at 1 or later.
    for (int r = row; r < Grid->RowCount(); ++r)
        if (Cell(1, r).trimmed().isEmpty())
            return r;
    return 0;
}

// Fills a free row if the current one has no kind, and otherwise opens a new row below the current
// one. A container can start only from the document row or a row with an empty kind, so it is not
// put into the middle of another container's rows.
void TfrmKorvexTI::AddControlRow(const QString &kind)
{
    const int r = Grid->Grid->Row();
    const bool frame = Same(kind, TermFrame);
    if (r == 1 && !frame) {
        Inform(QStringLiteral("Invalid place to selected control. "));
        return;
    }
    const QString type = Cell(1, r);
    if (frame && !type.isEmpty() && type != TermEDoc) {
        Inform(QStringLiteral("Invalid place to add ") + TermFrame + u'.');
        return;
    }
    if (type.trimmed().isEmpty()) {
        // The row last entered is tried first, then the first free row from the top, and only then
        // is a row appended.
        int target = LastEnteredRow > 0 ? LastEnteredRow : 1;
        if (!Cell(1, target).isEmpty()) {
            target = emptyRowFrom(1);
            if (target == 0) {
                Grid->AppendRow();
                target = Grid->RowCount() - 1;
                // An appended row has no earlier kind. With SavedKind left filled, SetRowKind
                // could take the new kind for an unchanged one and make no object.
                SavedKind.clear();
            }
        }
        SetRowKind(kind, target);
        return;
    }
    // With the cursor on row 1 and a container chosen, row 2 is opened here and gets the kind on
    // the next line, while the old rows from 2 on have moved down by one.
    InsertRow(r, false);
    SetRowKind(kind, r + 1);
}

void TfrmKorvexTI::InsertRow(int row, bool above)
{
    // Nothing may stand above the document row, so inserting above row 1 does nothing.
    if (above && row <= 1)
        return;
    KorvexStringGrid *g = Grid->Grid;
    // What was typed into the current row reaches its object before the rows move.
    EnterCell(g->Col(), g->Row());
    const int target = above ? row : row + 1;
    Grid->SetRowCount(Grid->RowCount() + 1);
    // Rows are copied from the bottom up so that none is overwritten before it has moved.
    // Inserting below row 2 in a grid of 5 rows makes the count 6 and the target 3: row 5 takes
    // row 4, row 4 takes row 3, and row 3 is then cleared.
    for (int r = Grid->RowCount() - 1; r > target; --r)
        for (int c = 1; c <= 4; ++c)
            g->SetCells(c, r, g->Cells(c, r - 1));
    for (int c = 1; c <= 4; ++c)
        g->SetCells(c, target, QString());
    g->SetCursor(qMax(1, g->Col()), target);
    // The grid and this form each keep a current row, and both must name the new one before
    // EnterCell runs.
    Grid->CurrentRow = target;
    // The row left was committed above: the cell-enter below meets the new, empty row.
    SavedKind.clear();
    SavedName.clear();
    CurrentRow = target;
    EnterCell(g->Col(), target);
}

// Gives a row its kind and replaces its object if the kind differs from SavedKind. SavedKind and
// SavedName must therefore describe this very row when it is called. A refused container, or a
// control with no container above it, leaves the kind cell empty.
void TfrmKorvexTI::SetRowKind(const QString &kind, int row, bool fromLookup)
{
    if (fromLookup) {
        if (!KindAllowed(kind))
            return;
        Properties->ShownKind.clear();
    }
    RefreshedRow = ForceRefresh;
    if (row < 1)
        return;
    if (row == 1 && kind != TermEDoc)
        return;
    if (Same(kind, TermFrame) && !MayAddFrames()) {
        Inform(QStringLiteral("You can not add ") + TermFrame + QStringLiteral(" to this ") + TermEDoc);
        SetCell(1, row, QString());
        return;
    }
    if (row > 1 && !Same(kind, TermFrame)) {
        bool container = false;
        // Any container above the row is enough here; which one the object belongs to is settled
        // later by AttachToContainer.
        for (int r = 1; r < row && !container; ++r)
            container = Same(Cell(1, r), TermFrame);
        if (!container) {
            Inform(QStringLiteral("Without ") + TermFrame + QStringLiteral(" you can not add any other control."));
            SetCell(1, row, QString());
            return;
        }
    }
    if (kind.compare(SavedKind, Qt::CaseInsensitive) != 0) {
        // The old object goes before the new one is made. If DeleteObject reports false, the cell
        // gets its former kind back and the row keeps its object.
        if (!DeleteObject(SavedName)) {
            SetCell(1, row, SavedKind);
            return;
        }
        // The kind must be in the cell before the object is made: AttachToContainer reads this
        // column to find containers, and a new container would otherwise be missed for the rows
        // below it.
        SetCell(1, row, kind);
        CreateRowObject(kind, row);
        CurrentRow = row;
        Grid->Grid->SetCursor(qMax(1, Grid->Grid->Col()), row);
        Grid->CurrentRow = row;
        EnterCell(Grid->Grid->Col(), row);
    } else {
        // The kind is the same apart from letter case, so the object stays and the cell returns to
        // the earlier spelling.
        SetCell(1, row, SavedKind);
    }
    if (fromLookup) {
        SavedName = Cell(2, row);
        SavedKind = kind;
        CurrentRow = row;
    }
}

// ---- The objects of rows

QString TfrmKorvexTI::FreeName(const QString &word) const
{
    // Counting goes on until a name is free, so a row never gets an empty name. A container's name must also give
    // a table (the document id and the name) that no other container holds.
    const bool container = Same(word, TermFrame);
    // If Field1 and field2 are in use, the word Field gives Field3, because letter case is
    // ignored. The name is not reserved here; the caller has to add it to UsedNames before asking
    // for the next one.
    for (int n = 1;; ++n) {
        const QString candidate = word + QString::number(n);
        if (container && TableNameTaken(DocumentFrames, Doc.TRANSID + candidate))
            continue;
        if (!UsedNames.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

// Makes the object for a kind with its name and default values, and returns null for an unknown
// kind. With row 0 no cell is written and SavedName stays as it was. The object must be in
// AllObjects before AttachToContainer is called, since that finds it by name.
DesignObject *TfrmKorvexTI::CreateRowObject(const QString &kind, int row)
{
    const bool document = kind == TermEDoc;
    QString name;
    if (document)
        name = Properties->NewTransId();
    else if (Same(kind, TermMatchForm))
        // The first number that neither an IView nor another object of this document holds: two new group maps
        // never share a name.
        name = NewDocumentNames::FirstFreeName(DatabaseName, TermMatchForm, QStringLiteral("QueryName"),
                                               QStringLiteral("QUERYMASTER"), UsedNames)
                   .toLower();
    else
        name = FreeName(kind);
    QString caption = name;
    if (Same(kind, TermLED) || Same(kind, TermUpdateDetails) || Same(kind, TermMatchForm) || Same(kind, TermFillGrid))
        caption.clear();
    else if (document)
        caption = Properties->NewTransDesc();
    if (row > 0) {
        // The name goes into the grid first, because AttachToContainer finds the row through it.
        SetCell(2, row, name);
        SetCell(3, row, caption);
    }

    DesignObject *object = nullptr;
    if (document) {
        auto *doc = own(std::make_unique<TDesignerEDoc>());
        doc->System = false;
        doc->CanAddFrames1 = doc->CanAddFrames2 = true;
        doc->TRACKCHANGES = QStringLiteral("False");
        doc->TRANSID = doc->Name = name;
        doc->TRANSDESC = caption;
        // The row object and Doc both carry the id and description. FreeName builds table names
        // from the id in Doc, so it must be current before containers are added.
        Doc.TRANSID = Doc.Name = name;
        Doc.TRANSDESC = caption;
        Selection->Root = &Doc;
        // While this is set, MayAddFrames does not consult the two flags of the document.
        m_docRowIsNew = true;
        SavedTransDesc = caption;
        object = doc;
    } else if (Same(kind, TermField)) {
        auto *field = own(std::make_unique<TDesignerField>(name, &Doc));
        field->SetLabelCaption(name);
        field->SetBounds(QRect(0, 0, Defaults.FieldWidth, Defaults.FieldHeight));
        field->SavedWidth = Defaults.FieldWidth;
        field->SavedHeight = Defaults.FieldHeight;
        field->IsNew = true;
        // The field is listed here and not in the common part below, because its label needs a
        // free name of its own and must be linked before AttachToContainer passes the container on
        // to both.
        AllObjects << field;
        UsedNames << name;
        auto *label = own(std::make_unique<TDesignerLabel>(FreeName(TermLabel)));
        label->CAPTION = name;
        label->Bounds = QRect(0, 0, Defaults.LabelWidth, Defaults.LabelHeight);
        label->IsNew = true;
        Selection->SetDefaults(label);
        field->Label = label;
        label->LinkedField = field;
        AllObjects << label;
        UsedNames << label->Name;
        AttachToContainer(kind, name);
        // The cast gives null for a field without a container, and the table name then stays
        // unset.
        if (const auto *frame = dynamic_cast<const TDesignerFrame *>(field->Parent))
            field->DeletedTableName = frame->TABLENAME;
        object = field;
    } else if (Same(kind, TermFrame)) {
        auto *frame = own(std::make_unique<TDesignerFrame>(name, &Doc));
        frame->SetCaption(name);
        const SplitPanelInfo *area = Doc.Layout.CurrentPanel;
        frame->Bounds = QRect(0, 0, area ? area->Bounds.width() : Defaults.FrameWidth,
                              area ? area->Bounds.height() : Defaults.FrameHeight);
        frame->BACKCOLOR = QStringLiteral("clBtnFace");
        frame->IsNew = true;
        // A container's number is its place in this list counted from 1, not its grid row, so one
        // added at the end gets the highest number even if its row stands higher up.
        DocumentFrames << frame;
        Splitter->AddFrame(frame);
        object = frame;
    } else if (Same(kind, TermButton)) {
        auto *button = own(std::make_unique<TDesignerButton>(name));
        button->PlaceOn(&m_mainBar);
        button->Bounds = QRect(10000, 0, Defaults.DefButtonWidth, 20);
        button->IsNew = true;
        object = button;
    } else {
        std::unique_ptr<TDesignerMap> map;
        if (Same(kind, TermLED))
            map = std::make_unique<TDesignerLED>(name);
        else if (Same(kind, TermMatchForm))
            map = std::make_unique<TDesignerMatchForm>(name);
        else if (Same(kind, TermFillGrid))
            map = std::make_unique<TDesignerFillGrid>(name);
        else if (Same(kind, TermUpdateDetails))
            map = std::make_unique<TDesignerUpdateDetails>(name);
        if (!map)
            return nullptr;
        map->Bounds = QRect(0, 0, Defaults.MapWidth, Defaults.MapHeight);
        map->IsNew = true;
        object = own(std::move(map));
    }

    Selection->SetDefaults(object);
    // A field is already in both lists from its own branch; adding it again here would list it
    // twice.
    if (object->Kind() == DesignKind::Field) {
        Properties->RegisterFieldVariable(static_cast<TDesignerField *>(object));
    } else {
        AllObjects << object;
        UsedNames << name;
        AttachToContainer(kind, name);
    }
    if (object->Kind() == DesignKind::Frame && row > 0) {
        // The rows below the new container, up to the next one, now belong to it.
        for (int r = row + 1; r < Grid->RowCount() && !Same(Cell(1, r), TermFrame); ++r)
            if (!Cell(1, r).trimmed().isEmpty())
                AttachToContainer(Cell(1, r), Cell(2, r));
    }
    if (row > 0) {
        SavedName = name;
        Properties->RememberedName = name;
    }
    return object;
}

// Derives the container from the grid, so the row must already hold its name and the rows above it
// their kinds. Documents, containers and buttons are left alone.
void TfrmKorvexTI::AttachToContainer(const QString &kind, const QString &name)
{
    if (Same(kind, TermFrame) || kind == TermEDoc)
        return;
    DesignObject *object = FindObject(name);
    if (!object || object->Kind() == DesignKind::Frame || object->Kind() == DesignKind::EDoc)
        return;
    if (object->Kind() == DesignKind::Button)
        return;   // buttons lie on the tool bar, which is no container
    const int row = RowOfName(name);
    QString containerName;
    // The last container met on the way down wins, which is the nearest one above. With containers
    // in rows 2 and 5, an object in row 6 goes to the one in row 5. If the name has no row, the
    // loop does not run and the object ends up with no container and number 0.
    for (int r = 2; r <= row; ++r)
        if (Same(Cell(1, r), TermFrame))
            containerName = Cell(2, r);
    TDesignerFrame *frame = FindFrame(containerName);
    const int frameNo = frame ? int(DocumentFrames.indexOf(frame)) + 1 : 0;
    if (object->Kind() == DesignKind::Field) {
        auto *field = static_cast<TDesignerField *>(object);
        // A saved field leaving its container is recorded with the table it was saved in.
        if (field->Parent && field->Parent != frame)
            recordSaved(field);
        field->ParentFrameNo = frameNo;
        field->Parent = frame;
        if (field->Label) {
            field->Label->Parent = frame;
            field->Label->FrameNo = frameNo;
        }
    } else if (IsMap(object->Kind())) {
        static_cast<TDesignerMap *>(object)->FrameNo = frameNo;
        object->Parent = frame;
    }
}

// ---- Rows from the lists

void TfrmKorvexTI::appendObjectRow(const QString &kind, DesignObject *object)
{
    // Appended rows go to the end, so the order of the calls is the order of the rows. Maps get no
    // caption in the grid.
    Grid->AppendRow();
    const int row = Grid->RowCount() - 1;
    QString caption, purpose;
    switch (object->Kind()) {
    case DesignKind::Field:
        caption = static_cast<TDesignerField *>(object)->LabelCaption();
        purpose = static_cast<TDesignerField *>(object)->Purpose;
        break;
    case DesignKind::Frame:
        caption = static_cast<TDesignerFrame *>(object)->Caption();
        purpose = static_cast<TDesignerFrame *>(object)->PURPOSE;
        break;
    default:
        if (IsMap(object->Kind()))
            purpose = static_cast<TDesignerMap *>(object)->PURPOSE;
        break;
    }
    SetCell(1, row, kind);
    SetCell(2, row, object->Name);
    SetCell(3, row, caption);
    SetCell(4, row, purpose);
}

// Rebuilds the rows below the document from the lists. After a load the objects carry only
// container numbers, and this pass also turns those into Parent pointers; otherwise Parent is
// taken as already right.
void TfrmKorvexTI::FillGrid(bool afterLoad)
{
    Grid->Grid->CancelEditor();
    // Two rows remain, the heading row and the document row, whose old cells are then cleared.
    Grid->SetRowCount(2);
    for (int c = 0; c < Grid->ColCount(); ++c)
        Grid->Grid->SetCells(c, 1, QString());
    SetCell(1, 1, TermEDoc);
    SetCell(2, 1, Doc.TRANSID);
    SetCell(3, 1, Doc.TRANSDESC);
    SetCell(4, 1, Doc.PURPOSE);
    m_fillingMemo = true;
    memPurpose->setPlainText(Doc.PURPOSE);
    m_fillingMemo = false;
    const auto mapWord = [](DesignKind kind) {
        switch (kind) {
        case DesignKind::LED: return TermLED;
        case DesignKind::MatchForm: return TermMatchForm;
        case DesignKind::FillGrid: return TermFillGrid;
        default: return TermUpdateDetails;
        }
    };
    for (int i = 0; i < DocumentFrames.size(); ++i) {
        TDesignerFrame *frame = DocumentFrames[i];
        const int frameNo = i + 1;
        appendObjectRow(TermFrame, frame);
        if (!afterLoad) {
            // Here fields and maps keep their mixed order from AllObjects, unlike the pass after a
            // load, which lists the fields first and then the maps kind by kind.
            for (DesignObject *o : std::as_const(AllObjects))
                if (o->Parent == frame && (o->Kind() == DesignKind::Field || IsMap(o->Kind())))
                    appendObjectRow(o->Kind() == DesignKind::Field ? TermField : mapWord(o->Kind()), o);
            continue;
        }
        for (DesignObject *o : std::as_const(AllObjects)) {
            if (o->Kind() == DesignKind::Field && static_cast<TDesignerField *>(o)->ParentFrameNo == frameNo) {
                o->Parent = frame;
                static_cast<TDesignerField *>(o)->DeletedTableName = frame->TABLENAME;
                appendObjectRow(TermField, o);
            } else if (o->Kind() == DesignKind::Label && static_cast<TDesignerLabel *>(o)->FrameNo == frameNo) {
                // A label gets its container but no row, because its text appears as the caption
                // of its field.
                o->Parent = frame;
            }
        }
        for (DesignKind kind : {DesignKind::FillGrid, DesignKind::LED, DesignKind::MatchForm, DesignKind::UpdateDetails})
            for (DesignObject *o : std::as_const(AllObjects))
                if (o->Kind() == kind && static_cast<TDesignerMap *>(o)->FrameNo == frameNo) {
                    o->Parent = frame;
                    appendObjectRow(mapWord(kind), o);
                }
    }
}

void TfrmKorvexTI::RefreshGrid()
{
    // What was typed into the current row must reach its object first, since the rows are about to
    // be rebuilt from the objects.
    EnterCell(1, 1);
    KorvexStringGrid *g = Grid->Grid;
    // The handler is taken off so that rebuilding does not act on half-filled rows, and is put
    // back before the cursor is set.
    auto select = std::exchange(Grid->OnSelectCell, nullptr);
    FillGrid(false);
    Grid->OnSelectCell = select;
    Grid->SetColumnReadOnly(1, true);
    g->setFocus();
    // The rebuilt grid may be shorter, so the cursor row is held to the last row.
    g->SetCursor(2, qMin(g->Row(), Grid->RowCount() - 1));
    EnterCell(g->Col(), g->Row());
}

// ---- Rows and the inspector

void TfrmKorvexTI::ShowPropertyInGrid(const QString &name, const QString &key, const QString &value)
{
    // The row is looked up under the name the grid still shows, so for a rename the caller passes
    // the old name here and the new one as the value.
    const int row = RowOfName(name);
    if (row == 0)
        return;
    const QString k = key.toUpper();
    if (k == QLatin1String("NAME") || k == QLatin1String("TRANSID")) {
        SetCell(2, row, value);
        // The old name, held in SavedName, is replaced in place. It becomes free for FreeName
        // again, and the new one counts as taken.
        for (QString &used : UsedNames)
            if (!SavedName.isEmpty() && used.compare(SavedName, Qt::CaseInsensitive) == 0) {
                used = value;
                break;
            }
    } else if (k == QLatin1String("LABELCAPTION") || k == QLatin1String("CAPTION") || k == QLatin1String("TRANSDESC")) {
        SetCell(3, row, value);
    } else if (k == QLatin1String("PURPOSE")) {
        SetCell(4, row, value);
        m_fillingMemo = true;
        memPurpose->setPlainText(value);
        m_fillingMemo = false;
    }
}

void TfrmKorvexTI::SelectObjectRow(const QString &pickerText)
{
    // Only the part before the first colon is the name: "Field1 : Amount" gives Field1. A name
    // without a row leaves the cursor where it is.
    const int row = RowOfName(pickerText.section(u':', 0, 0).trimmed());
    if (row > 0)
        Grid->Grid->FocusCell(qMax(1, Grid->Grid->Col()), row);
}
