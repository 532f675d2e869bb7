// Field values by name: a reserved variable, a field control, a column of a grid frame, then the open sub-form's
// grid. A read leaves the record id, the type letter and the decimals of what it read for the query binding.
#include "docstore/uStoreData.h"
#include "entry/ICManagerFields.h"
#include "entry/ImageComp.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"

#include <QApplication>
#include <QLabel>

using namespace ICManagerFields;

namespace {

// The values of a column over the filled rows, each after ",", quoted for text and date columns.
void AppendFilledValues(TKorvexGrid &grid, int column, QString &result)
{
    // A text column holding "A", "", "B" adds ",'A','B'", and a number column holding 1 and 2 adds
    // ",1,2". The leading comma lets the caller join two lists directly; a caller with nothing in
    // front cuts it off.
    const QChar type = grid.GetColumnDataType(column).toLower();
    const bool quoted = type == u'c' || type == u'd';
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        if (grid.GetRowState(r) == 0)
            continue;
        const QString text = grid.Cells(column, r);
        if (text.trimmed().isEmpty())
            continue;
        result += u',';
        result += quoted ? u'\'' + text + u'\'' : text;
    }
}

} // namespace

// Returns the first grid in frame order that has the column. "column" is written only on a hit, so
// after a null result it still holds the caller's value.
TKorvexGrid *TICManager::FindGridColumn(const QString &name, int *column) const
{
    for (QWidget *frame : m_frames) {
        auto *grid = qobject_cast<TKorvexGrid *>(frame);
        if (!grid)
            continue;
        const int c = grid->FindColumn(name.trimmed());
        if (c >= 0) {
            if (column)
                *column = c;
            return grid;
        }
    }
    return nullptr;
}

// Row 0 means the grid's current row and -1 all filled rows joined by commas; a field control
// ignores the row. An unknown name gives an empty text.
QString TICManager::GetFieldValue(const QString &name, int row)
{
    // Reset before any return, so that a name not found leaves id 0, type C and no decimals, and
    // not what the previous read left.
    m_lastId = 0;
    m_lastType = u'C';
    m_lastDecimals = 0;
    QString result;
    const QString field = name.trimmed();
    if (field.isEmpty())
        return result;
    // Session variables come before the screen, so a field with such a name is never reached from
    // here.
    if (IsSessionVariable(field)) {
        result = m_eval->GetVariable(field);
        if (!m_eval->LastVarType.isEmpty())
            m_lastType = m_eval->LastVarType.at(0).toUpper();
        return result;
    }
    if (field.toLower() == u"comp_name")
        return result;
    QWidget *control = FieldControl(field);
    if (auto *e = qobject_cast<TKorvexEdit *>(control)) {
        m_lastType = e->DataType().toUpper();
        m_lastDecimals = e->Decimal();
        return e->DisplayText();
    }
    if (auto *m = qobject_cast<TKorvexMemo *>(control)) {
        m_lastType = m->DataType().toUpper();
        m_lastDecimals = m->Decimal();
        return m->DisplayText();
    }
    if (auto *l = qobject_cast<TFromListEdit *>(control)) {
        m_lastType = l->DataType.toUpper();
        m_lastDecimals = l->Decimal;
        // A "from list" field gets no id, so the query binding uses its text or number. In the
        // other modes the id of the picked row is passed on.
        if (l->ModeOfEntry.trimmed().toLower() != u"from list")
            m_lastId = l->SelectedId();
        return l->Text();
    }
    int column = 0;
    if (TKorvexGrid *grid = FindGridColumn(field, &column)) {
        m_lastType = grid->GetColumnDataType(column).toUpper();
        m_lastDecimals = grid->GetColumnDecimals(column);
        const int r = row == 0 ? grid->Row() : row;
        if (r == -1) {
            AppendFilledValues(*grid, column, result);
            // Cuts the comma in front of the first value. The id stays 0, since a list of rows has
            // no single id.
            result = result.trimmed().mid(1);
        } else {
            result = grid->GetCellValue(column, r);
            m_lastId = grid->GetCellId(column, r);
        }
    }
    // Reached after a grid hit as well, because that branch does not return. For a single row, the
    // value and id of the sub-form then replace those of the frame's grid.
    if (SubFormGrid) {
        const int c = SubFormGrid->FindColumn(field);
        if (c >= 0) {
            const int r = row == 0 ? SubFormGrid->Row() : row;
            if (r == -1) {
                QString more;
                AppendFilledValues(*SubFormGrid, c, more);
                // For row -1 the two lists are joined: "1,2" from the frame and ",3" from the
                // sub-form give "1,2,3". With nothing from the frame, the leading comma is
                // dropped.
                result += result.isEmpty() ? more.mid(1) : more;
            } else {
                result = SubFormGrid->GetCellValue(c, r);
                m_lastId = SubFormGrid->GetCellId(c, r);
            }
        }
    }
    return result;
}

// Writes to the field's control, or else to a grid column, and gives the evaluator the same value
// so that expressions agree with the screen. The open sub-form is not searched, and an unknown
// name is ignored.
void TICManager::SetFieldValue(const QString &name, int row, const QString &value)
{
    const QString field = name.trimmed();
    if (field.isEmpty())
        return;
    QWidget *control = FieldControl(field);
    QChar type;
    if (auto *e = qobject_cast<TKorvexEdit *>(control)) {
        e->SetDisplayText(value);
        type = e->DataType();
    } else if (auto *m = qobject_cast<TKorvexMemo *>(control)) {
        m->SetDisplayText(value);
        type = m->DataType();
    } else if (auto *l = qobject_cast<TFromListEdit *>(control)) {
        l->SetText(value);
        // The text no longer comes from a picked row, so the old id must go; otherwise
        // GetFieldValue would still hand it to the queries.
        l->SetSelectedId(0);
        type = l->DataType;
    }
    // The type is set only when one of the three controls was found, so a null type means the name
    // has to be looked for in the grids.
    if (!type.isNull()) {
        m_eval->RegisterVariable(field, type.toLower(), value);
        return;
    }
    int column = 0;
    TKorvexGrid *grid = FindGridColumn(field, &column);
    if (!grid)
        return;
    const int r = row == 0 ? grid->Row() : row;
    // A row beyond the end is created first: with 3 rows and row 5 asked for, rows are added until
    // there are 6.
    while (grid->RowCount() <= r)
        grid->AppendRow();
    grid->SetCells(column, r, value);
    m_eval->RegisterVariable(field, grid->GetColumnDataType(column).toLower(), value);
    // Clears the cell's record id for the same reason as with a control: the new text was not
    // picked from a look-up.
    grid->SetCellId(column, r, 0);
}

// -- Clearing -----------------------------------------------------------------------------------------------------

void TICManager::ClearGrid(TKorvexGrid *grid)
{
    // The flag is raised while the rows go and is lowered by a destructor, so it does not stay set
    // if a script run by the clearing throws.
    grid->ClearingRows = true;
    struct Resume
    {
        TKorvexGrid *g;
        ~Resume() { g->ClearingRows = false; }
    } resume{grid};
    // One step for all rows, with the "ondeleterow" of each; one empty row stays.
    grid->ClearRows();
    grid->ClearCellTemplates();
    grid->ClearCellIds();
    // The earlier setting is kept and put back, not simply switched off, because the caller may
    // already have suspended the hooks. Moving to the first cell then sets off no change handling.
    const bool hooks = grid->SuspendChangeHooks;
    grid->SuspendChangeHooks = true;
    grid->SelectCell(grid->FirstDataColumn(), grid->FixedRows());
    grid->SuspendChangeHooks = hooks;
}

void TICManager::ClearEntry(bool keepCarry)
{
    if (m_parameters && m_parameters->Active()) {
        // The loop below moves the cursor of the shared parameter query, so its position is noted
        // here and restored at the end.
        const int recNo = m_parameters->RecNo();
        QStringList names;
        for (m_parameters->First(); !m_parameters->Eof(); m_parameters->Next()) {
            // Leaving the loop at the first higher frame number relies on the rows being ordered
            // by FrameNo.
            if (m_parameters->FieldByName(QStringLiteral("FrameNo")).AsInteger() > FrameCount)
                break;
            // Grid columns are skipped because ClearGrid empties whole grids below. That part does
            // not look at keepCarry, so carried values survive only in field controls.
            if (m_parameters->FieldByName(QStringLiteral("AsGrid")).AsString().trimmed().toLower() == u"t")
                continue;
            if (keepCarry && m_parameters->FieldByName(QStringLiteral("SetCarry")).AsString().trimmed().toLower() == u"t")
                continue;
            names << m_parameters->FieldByName(QStringLiteral("Name")).AsString().trimmed();
        }
        // Values are set only after the walk has ended, so whatever a set triggers cannot disturb
        // the loop's position.
        for (const QString &name : std::as_const(names))
            SetFieldValue(name, 0, QString());
        m_parameters->First();
        // Record numbers count from 1, so returning to record 4 takes First and three times Next.
        for (int i = 1; i < recNo && !m_parameters->Eof(); ++i)
            m_parameters->Next();
    }
    for (QWidget *frame : std::as_const(m_frames))
        if (auto *grid = qobject_cast<TKorvexGrid *>(frame))
            ClearGrid(grid);
}

void TICManager::EvalInitGrid(int frameNo)
{
    // Frame numbers count from 1. The grid test comes before the cast, so ClearGrid does not get a
    // null pointer for a frame that is no grid.
    if (frameNo < 1 || frameNo > m_frames.size() || !IsGridFrameNo(frameNo))
        return;
    ClearGrid(qobject_cast<TKorvexGrid *>(GetFrame(frameNo)));
    // Row 0 is passed because no single row was removed; EvalDeleteRow passes the row it deleted.
    if (OnScriptRowsRemoved)
        OnScriptRowsRemoved(frameNo, 0);
}

TKorvexGrid *TICManager::GridOfCaption(const QString &caption) const
{
    const QStringList names = FrameNames.split(u',');
    // The position in the comma-separated list gives the frame: with "Header,Items" the caption
    // "items" is found at index 1 and means frame 2. The result is null if that frame is not a
    // grid.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).trimmed().compare(caption.trimmed(), Qt::CaseInsensitive) == 0)
            return qobject_cast<TKorvexGrid *>(GetFrame(i + 1));
    return nullptr;
}

void TICManager::EvalAddRow(const QString &frameCaption)
{
    if (TKorvexGrid *grid = GridOfCaption(frameCaption))
        grid->AppendRow();
}

void TICManager::EvalDeleteRow(const QString &frameCaption, int row)
{
    TKorvexGrid *grid = GridOfCaption(frameCaption);
    // The fixed rows at the top and rows past the end cannot be deleted by a script; such a call
    // does nothing.
    if (!grid || row < grid->FixedRows() || row >= grid->RowCount())
        return;
    grid->DeleteRow(row);
    if (OnScriptRowsRemoved)
        OnScriptRowsRemoved(FrameIndexOf(grid), row);
}

// -- Properties ---------------------------------------------------------------------------------------------------

void TICManager::SetControlProperty(const QString &fieldName, const QString &propertyName, const QString &value)
{
    // Only the first call notes which control has the focus. Later calls keep it, even if hiding
    // or locking a control has moved the focus meanwhile.
    if (!m_controlRemembered) {
        m_controlRemembered = true;
        m_rememberedControl = QApplication::focusWidget();
    }
    if (fieldName.trimmed().isEmpty() || propertyName.trimmed().isEmpty())
        return;
    const QString name = fieldName.trimmed();
    const QString property = propertyName.trimmed().toLower();
    const QString lowered = value.trimmed().toLower();
    const bool on = lowered == u"t";
    // Keeps the first letter of the value, so "T" gives "t", and an empty value counts as "n".
    if (property == u"visible" || property == u"readonly")
        m_focusRequest = lowered.isEmpty() ? u'n' : lowered.at(0);
    // The field's caption label, "SLB" + its name.
    QLabel *caption = nullptr;
    for (QWidget *frame : std::as_const(m_frames))
        if (auto *box = qobject_cast<TScrollFrame *>(frame))
            for (QLabel *l : box->Content()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (l->objectName().compare(QStringLiteral("slb") + name, Qt::CaseInsensitive) == 0)
                    caption = l;
    // Ends here even without a label, so a caption is never applied to a grid column.
    if (property == u"caption") {
        if (caption)
            caption->setText(value);
        return;
    }
    QWidget *control = FieldControl(name);
    if (TFieldControl *field = AsField(control)) {
        auto *edit = qobject_cast<TKorvexEdit *>(control);
        auto *memo = qobject_cast<TKorvexMemo *>(control);
        auto *list = qobject_cast<TFromListEdit *>(control);
        if (property == u"readonly") {
            if (edit)
                edit->SetReadonly(on);
            if (memo)
                memo->SetReadonly(on);
            if (list)
                list->SetReadOnly(on);
            // A read-only field can still be clicked into, for example to copy its text, but the
            // Tab key passes it by.
            FocusTarget(control)->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
        } else if (property == u"visible") {
            control->setVisible(on);
            if (caption)
                caption->setVisible(on);
        } else if (property == u"modeofentry") {
            field->ModeOfEntry = value;
        } else if (property == u"sql") {
            // If the control is neither an edit nor a memo, it must be a list field, because
            // "list" is used without a test.
            TQuery *query = edit ? edit->LookupQuery.data() : memo ? memo->LookupQuery.data() : list->SearchQuery();
            if (query) {
                // The query is closed before its SQL changes and is not reopened here; that is
                // left to the next binding.
                query->Close();
                query->SetSQL(value);
            }
        } else if (property == u"suggestive") {
            if (!list)
                field->Suggestive = on;
        } else if (property == u"expression") {
            field->Expression = value;
        } else if (property == u"validateexpression") {
            field->ValidateExpr = value;
        } else if (property == u"fontname" || property == u"fontsize" || property == u"fontstyle") {
            QFont font = control->font();
            if (property == u"fontname")
                font.setFamily(value);
            else if (property == u"fontsize")
                font.setPointSize(value.trimmed().toInt());
            else {
                // The styles exclude each other: "bold" sets bold and clears the other three, and
                // any other word clears all four. The value is compared as given, so "Bold" does
                // not count.
                font.setBold(value == u"bold");
                font.setItalic(value == u"italic");
                font.setUnderline(value == u"underline");
                font.setStrikeOut(value == u"strikeout");
            }
            control->setFont(font);
        } else if (property == u"fontcolor" || property == u"color") {
            QPalette palette = control->palette();
            // "color" is the background, which input widgets paint with the Base role; "fontcolor"
            // sets the text.
            palette.setColor(property == u"color" ? QPalette::Base : QPalette::Text, QColor(value.trimmed()));
            control->setPalette(palette);
        }
        return;
    }
    int column = 0;
    TKorvexGrid *grid = FindGridColumn(name, &column);
    // The frames' grids are tried first and then the sub-form. The assignment replaces the column
    // number, which must belong to the grid that is finally used.
    if (!grid && SubFormGrid && (column = SubFormGrid->FindColumn(name)) >= 0)
        grid = SubFormGrid;
    if (!grid)
        return;
    // Grid name and column together, as in "Grid2/5", keep equal column numbers of different grids
    // apart.
    const QString key = grid->objectName() + u'/' + QString::number(column);
    if (property == u"readonly") {
        grid->SetColumnReadOnly(column, on);
    } else if (property == u"visible") {
        // Works only on a column that is still shown. Hiding it a second time would store the
        // width -1 over the real one.
        if (!on && !grid->GetColumnHidden(column)) {
            m_hiddenColumnWidths.insert(key, grid->ColWidths(column));
            grid->SetColumnHidden(column, true);
            grid->SetColWidths(column, -1);
        } else if (on && grid->GetColumnHidden(column)) {
            // Shown again at the width it had before it was hidden.
            grid->SetColumnHidden(column, false);
            // "take" also removes the remembered width, so the next hiding stores the width of
            // that moment.
            grid->SetColWidths(column, m_hiddenColumnWidths.take(key));
        }
    } else if (property == u"modeofentry") {
        grid->SetColumnModeOfEntry(column, value);
    } else if (property == u"sql") {
        if (TQuery *query = grid->GetColumnDataSet(column)) {
            query->Close();
            query->SetSQL(value);
        }
    } else if (property == u"suggestive") {
        grid->SetColumnSuggestive(column, on);
    } else if (property == u"expression") {
        grid->SetColumnExpression(column, value);
    } else if (property == u"validateexpression") {
        grid->SetColumnValidation(column, value);
    }
}

// -- Numbers, changes, pictures -----------------------------------------------------------------------------------

void TICManager::LockStoredNumbers(bool stored)
{
    for (const auto &[control, designedReadOnly] : std::as_const(m_numberFields)) {
        // A field designed as read-only stays so for a new document too; only the others are
        // unlocked when "stored" is false.
        const bool on = stored || designedReadOnly;
        if (auto *edit = qobject_cast<TKorvexEdit *>(control.data())) {
            edit->SetReadonly(on);
            edit->SetTabStop(!on);
        } else if (auto *memo = qobject_cast<TKorvexMemo *>(control.data())) {
            memo->SetReadonly(on);
            memo->setFocusPolicy(on ? Qt::ClickFocus : Qt::StrongFocus);
        }
    }
}

void TICManager::ShowNextNumbers(const QString &fieldName, bool force)
{
    auto *store = dynamic_cast<TStoreData *>(m_eval->Store);
    if (!store)
        return;
    // An empty name means every sequence field of the store.
    const QStringList fields = fieldName.trimmed().isEmpty() ? store->SequenceFields : QStringList{fieldName.trimmed()};
    for (const QString &field : fields) {
        QWidget *control = FieldControl(field.trimmed());
        if (!AsField(control))
            continue;
        const QString shown = GetFieldValue(field.trimmed(), 0);
        // Without "force" a number is renewed only if the field still shows what was put there
        // last. After "INV-7" was shown and the user typed "X1", the typed text stays. Before any
        // number has been shown, only an empty field is filled.
        if (!force && shown.compare(m_shownNumbers.value(field.trimmed().toLower()), Qt::CaseInsensitive) != 0)
            continue;
        const QString next = store->GetNextSequenceNo(field.trimmed(), true);
        SetFieldValue(field.trimmed(), 0, next);
        // Noted so that the next call can tell an untouched number from a typed one.
        m_shownNumbers.insert(field.trimmed().toLower(), next);
    }
}

void TICManager::EvalSetSequence(const QString &documentId, const QString &fieldName, const QString &prefix)
{
    auto *store = dynamic_cast<TStoreData *>(m_eval->Store);
    if (!store || fieldName.trimmed().isEmpty())
        return;
    store->SetActiveSequence(documentId, fieldName, prefix);
    // Forced, since the shown numbers come from the sequence used before and must be replaced even
    // where the user has typed over them.
    ShowNextNumbers(QString(), true);
}

// Compares each stored field with the screen and stops at the first difference. Without a store
// there is nothing to compare with, so the answer is false.
bool TICManager::IsEntryChanged()
{
    IDocumentStore *store = m_eval->Store;
    if (!store)
        return false;
    for (int i = 0; i < store->FieldCount(); ++i) {
        const TFieldRec &rec = store->FieldAt(i);
        // Fields without a save table do not count as changes.
        if (rec.SaveTable.isEmpty())
            continue;
        const QString screen = GetFieldValue(rec.FieldName, rec.Row);
        if (rec.FieldType.toLower() == u'n') {
            // Numbers are compared by value, so "10" and "10.00" are equal, and an empty field
            // equals 0. Other text must match exactly, including its case.
            const double a = StripSeparators(screen).trimmed().toDouble();
            const double b = StripSeparators(rec.Value).trimmed().toDouble();
            if (a != b)
                return true;
        } else if (rec.FieldType.toLower() == u'd' && IsDateTextEmpty(screen) && IsDateTextEmpty(rec.Value)) {
            continue;   // an empty date field shows its mask
        } else if (screen != rec.Value) {
            return true;
        }
    }
    return false;
}

void TICManager::TouchFirstCells()
{
    for (QWidget *frame : std::as_const(m_frames))
        if (auto *grid = qobject_cast<TKorvexGrid *>(frame)) {
            // Validation is switched off so that evaluating the first cell does not check it, then
            // put back to what it was for that grid.
            const bool validation = grid->Validation;
            grid->Validation = false;
            grid->EvaluateCell(grid->FirstDataColumn(), grid->FixedRows());
            grid->Validation = validation;
        }
}

void TICManager::ClearPictures()
{
    // The list holds guarded pointers, which become null when a picture is destroyed, so each is
    // tested before use.
    for (const QPointer<TImageComp> &picture : std::as_const(m_pictures))
        if (picture) {
            picture->ClearPicture();
            picture->resize(0, 0);
        }
}
