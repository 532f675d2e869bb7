// The grid of the inspector: its rows for the selection, the editor of the current row, the commit, the keys and the
// layout of the floating editors.
#include "inspector/uProperties.h"

#include "designer/DesignObjects.h"
#include "designer/PrmField.h"
#include "designer/Report.h"
#include "designer/Terminology.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Exception.h"
#include "query/ui/TypedDateEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

#include <utility>

namespace {

// What the Suggestive row decides, shown on the row: a filled value either stays the source's or may be typed over.
const QString SuggestiveHint = QStringLiteral(
    "True: the value filled from the source is a suggestion; the user may type over it and the save keeps what was typed. "
    "False: the field always shows the source's value and takes no typing.");

// An empty text counts as digits, so callers have to sort it out first. A sign or a decimal point
// is no digit: "12" passes, "-1" and "1.5" do not.
bool IsDigitText(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

// ---- Refreshing and building

void TfrmProperties::ClearGrid()
{
    // While m_building is set, listChanged, colourChanged and pickerChosen return at once, so
    // filling the controls writes nothing to the objects. The earlier value is put back instead of
    // false, because such methods call each other.
    const bool wasBuilding = std::exchange(m_building, true);
    sgdProperties->setRowCount(0);
    pnlMove->hide();
    // Without a current row CommitRow has no edit to write, which matters because the editors may
    // still hold a text of the removed rows.
    CurrentRowNo = -1;
    cmbPropertiesList->setCurrentIndex(-1);
    cmbPropertiesList->setEditText(QString());
    m_building = wasBuilding;
}

// Blanks the value column but keeps the rows. The objects are not touched, since SetRowValue
// writes to the grid alone.
void TfrmProperties::ClearValues()
{
    const bool wasBuilding = std::exchange(m_building, true);
    for (int row = 0; row < sgdProperties->rowCount(); ++row)
        SetRowValue(row, QString());
    cmbPropertiesList->clear();
    m_building = wasBuilding;
}

void TfrmProperties::RefreshSelection()
{
    const QList<InspectedObject> selection = Selected();
    // Forgetting the shown kind makes the next selection count as a new one, so its rows are built
    // again.
    if (selection.isEmpty()) {
        ClearGrid();
        ShownKind.clear();
        return;
    }
    const QString kind = ClassNameOf(selection.first()).toUpper();
    if (kind != ShownKind)
        ClearGrid();
    SeveralSelected = selection.size() > 1;
    if (SeveralSelected)
        ClearValues();
    // In TI mode the rows are kept as long as the kind stays the same; the other modes build them
    // at each refresh.
    if (InspectorMode != QLatin1String("TI") || kind != ShownKind)
        BuildPropertyGrid();
    // A mixed or multiple selection leaves no kind behind. The next refresh therefore differs from
    // it and builds the rows anew, which brings back those hidden for several objects.
    ShownKind = SeveralSelected ? QString() : kind;
    if (!SeveralSelected)
        RefreshValues();
    // CurrentKey outlives ClearGrid, so the inspector stays on the same property when another
    // object is selected. If the new rows lack it, the first row is taken.
    int row = FindPropertyRow(CurrentKey);
    if (row < 0)
        row = 0;
    if (row < sgdProperties->rowCount())
        ShowRowEditor(row);
    else
        pnlMove->hide();

    showPickerText(SeveralSelected ? QString::number(selection.size()) + QStringLiteral(" Items Selected")
                                   : ObjectCaption(selection.first()));
}

void TfrmProperties::showPickerText(const QString &text)
{
    // The picker keeps its list (it is refilled when it gets the focus) and shows the text.
    const bool wasBuilding = std::exchange(m_building, true);
    // A text that is not in the list replaces the whole list with this one entry, so that there is
    // an index to select.
    int at = cmbPropertiesList->findText(text);
    if (at < 0) {
        cmbPropertiesList->clear();
        cmbPropertiesList->addItem(text);
        at = 0;
    }
    cmbPropertiesList->setCurrentIndex(at);
    m_building = wasBuilding;
}

// Finds the kind with the fewest catalogue rows; on a tie the first one stays. With 40, 25 and 25
// rows the second kind is the base. No kinds give an empty text.
QString TfrmProperties::PickBaseKind(const QStringList &kinds) const
{
    QString base;
    qsizetype fewest = -1;
    for (const QString &kind : kinds) {
        const qsizetype n = CatalogueOf(kind).size();
        if (fewest < 0 || n < fewest) {
            fewest = n;
            base = kind;
        }
    }
    return base;
}

// Builds the rows that the whole selection shares: the catalogue of the base kind, less the rows
// that do not apply, then cut down by the catalogue of each other kind. The values stay empty
// here; RefreshSelection has them filled afterwards for a single object.
void TfrmProperties::BuildPropertyGrid()
{
    QStringList kinds;
    for (const InspectedObject &o : Selected()) {
        const QString kind = ClassNameOf(o).toUpper();
        if (!kinds.contains(kind))
            kinds << kind;
    }
    const QString base = PickBaseKind(kinds);
    kinds.removeAll(base);
    const bool report = InspectorMode == QLatin1String("REPORT");
    QList<CatalogueRow> rows;
    for (const CatalogueRow &row : CatalogueOf(base)) {
        const QString key = row.Key.toUpper();
        // These properties make no sense for several objects at once, so they drop out even when
        // all objects are of the same kind.
        if (SeveralSelected && UnsharedProperties.contains(row.Key, Qt::CaseInsensitive))
            continue;
        if (report && base == QLatin1String("TREPORTCOL")
            && (key == QLatin1String("APPLYSUM") || key == QLatin1String("COLUMNCONDITION")
                || key == QLatin1String("RUNTIMEVALUE")))
            continue;
        if (report && base == QLatin1String("TREPORT")
            && (key == QLatin1String("NEXTQUERYNAME") || key == QLatin1String("TRANSID")))
            continue;
        rows << row;
    }
    // Rows are matched by key and stay in the order of the base. From NAME, CAPTION, SQL and
    // another kind with CAPTION, NAME there remain NAME, CAPTION.
    for (const QString &other : kinds) {
        QStringList keys;
        for (const CatalogueRow &row : CatalogueOf(other))
            keys << row.Key.toUpper();
        QList<CatalogueRow> common;
        for (const CatalogueRow &row : rows)
            if (keys.contains(row.Key.toUpper()))
                common << row;
        rows = common;
    }

    const bool wasBuilding = std::exchange(m_building, true);
    sgdProperties->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // The cells are cut from the row's descriptor, as every row operation reads them.
        const QString d = RowDescriptor(rows[r]);
        // Positions in the descriptor: 0 is the value's type letter, 1 to 3 the length, 4 the edit
        // flag, 5 the editor letter, 6 to 55 the caption, and 50 more from 56. Grid columns 4 and
        // 5 hold editor letter and edit flag, the reverse of their order in the text.
        const QStringList cells{d.mid(6, 50).trimmed(), QString(), d.left(1), d.mid(1, 3).trimmed(),
                                d.mid(5, 1), d.mid(4, 1), d.mid(56, 50).trimmed()};
        for (int c = 0; c < 7; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Without the editable flag the grid opens no editor of its own; values are changed
            // through the editors on pnlMove.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (rows[r].Key.compare(QLatin1String("SUGGESTIVE"), Qt::CaseInsensitive) == 0)
                item->setToolTip(SuggestiveHint);
            sgdProperties->setItem(r, c, item);
        }
    }
    m_building = wasBuilding;
    // The new grid may be shorter than the old one. A row number past its end must not be taken
    // for the row being edited.
    if (CurrentRowNo >= rows.size())
        CurrentRowNo = -1;
    LayoutEditors();
}

// Changes the shown text and nothing else; writing to the objects is up to ApplyPropertyValue. A
// row outside the grid is ignored.
void TfrmProperties::SetRowValue(int row, const QString &value)
{
    if (row < 0 || row >= sgdProperties->rowCount())
        return;
    if (QTableWidgetItem *item = sgdProperties->item(row, 1))
        item->setText(value);
}

// ---- The editor of a row

QString TfrmProperties::EditorOverride(int row) const
{
    // Some rows need another editor depending on other properties of the first selected object. An
    // empty result means that the letter from the catalogue counts.
    const QList<InspectedObject> selection = Selected();
    if (selection.isEmpty())
        return {};
    const InspectedObject first = selection.first();
    const QString key = CellText(KeyCol, row).toUpper();
    // Reads from the object instead of the grid, whose rows may be blank or missing. The cast is
    // needed because this method is const and GetValue is not.
    auto value = [&](const QString &k) {
        QString v;
        const_cast<TfrmProperties *>(this)->GetValue(first, k, v);
        return v;
    };
    // The name is picked from a list unless FROMKORVEXQUERY is exactly False, so an empty setting
    // gives the list too.
    if (first.Doc && first.Doc->Kind() == DesignKind::FillGrid && key == QLatin1String("NAME"))
        return value(QStringLiteral("FROMKORVEXQUERY")).trimmed().toUpper() != QLatin1String("FALSE")
                   ? QStringLiteral("C")
                   : QStringLiteral("E");
    // The caption is free text while no option is set and for the two field options; any other
    // option offers a list.
    if (first.Doc && first.Doc->Kind() == DesignKind::Button && key == QLatin1String("CAPTION")) {
        const QString option = value(QStringLiteral("OPTIONTYPE")).toUpper();
        return option.isEmpty() || option == TermSearch.toUpper() || option == TermCopyFrom.toUpper()
                   ? QStringLiteral("E")
                   : QStringLiteral("C");
    }
    // The date type is asked first, so a date parameter gets the date picker in every mode of
    // entry. For other types only "To Be Entered" allows typing.
    if (first.View && first.View->Kind() == ReportKind::Parameter && key == QLatin1String("PARAMVALUE")) {
        if (value(QStringLiteral("DATATYPE")).toUpper() == QLatin1String("DATE/TIME"))
            return QStringLiteral("D");
        return value(QStringLiteral("MODEOFENTRY")).toUpper() == QLatin1String("TO BE ENTERED") ? QStringLiteral("E")
                                                                                                 : QStringLiteral("C");
    }
    return {};
}

void TfrmProperties::ChooseEditor(int row)
{
    if (row < 0)
        return;
    btnLink->setEnabled(true);
    edtValue->setEnabled(true);
    cmbList->setEnabled(true);
    // All editors are hidden before one is shown, because ShowRowEditor and CommitRow find the
    // current editor by asking which one is not hidden. One left visible would have its old text
    // written to the new row.
    for (QWidget *editor : std::initializer_list<QWidget *>{edtValue, cmbList, clrList, DatePicker, btnLink, lblValue})
        editor->hide();
    QString letter = EditorOverride(row);
    if (letter.isEmpty())
        letter = CellText(4, row);
    letter = letter.toUpper();
    // The flag F opens the row for editing; with any other text the list, colour, edit or button
    // control is shown disabled.
    const bool editable = CellText(5, row).toUpper() == QLatin1String("F");
    if (letter == QLatin1String("R")) {
        clrList->show();
        clrList->setEnabled(editable);
        EnableColourList(row);
        // Asked again because EnableColourList runs after the flag was applied and has the last
        // word. The list and edit branches below do the same.
        if (clrList->isEnabled())
            clrList->setFocus();
    } else if (letter == QLatin1String("B")) {
        btnLink->show();
        btnLink->setEnabled(editable);
        EnableLinkButton(row);
        if (editable && TypedExpressionKey(CellText(KeyCol, row))) {
            // An expression may be typed as well as built in the "...." window.
            edtValue->show();
            // The length in column 3 is not used for expressions, so the limit is raised here. The
            // box takes the place of the label, which leaves the button beside it free.
            edtValue->setMaxLength(32767);
            edtValue->setGeometry(lblValue->geometry());
            edtValue->setFocus();
        } else {
            lblValue->show();
        }
    } else if (letter == QLatin1String("C")) {
        cmbList->show();
        cmbList->setEnabled(editable);
        EnableValueList(row);
        // The list has to be filled here, since ShowRowEditor selects the row's value in it right
        // after this method.
        FillValueList(row);
        if (cmbList->isEnabled())
            cmbList->setFocus();
    } else if (letter == QLatin1String("E")) {
        edtValue->show();
        edtValue->setEnabled(editable);
        EnableValueEdit(row);
        // A length that is empty or no number reads as 0 and is raised to 1. Setting a longer text
        // cuts it, which is why CommitRow does not write a box that was not typed into.
        edtValue->setMaxLength(qMax(1, CellText(3, row).toInt()));
        if (edtValue->isEnabled())
            edtValue->setFocus();
    } else if (letter == QLatin1String("D")) {
        DatePicker->show();
    }
}

// Selects the entry for the row's value, ignoring case, or nothing when there is none.
void TfrmProperties::SelectListValue(const QString &key, const QString &value)
{
    int index = -1;
    // Folders are found by id and not by text: the place of the id in FolderIds is the place of
    // the folder in the list. An empty or unknown id selects nothing.
    if (key.toUpper() == QLatin1String("FOLDER")) {
        QString id;
        if (TReport *report = ReportObject(); report && InspectorMode == QLatin1String("REPORT"))
            id = report->Folder;
        else if (TDesignerEDoc *doc = DocumentObject())
            id = doc->FOLDER;
        const qsizetype at = id.isEmpty() ? -1 : FolderIds.indexOf(id);
        if (at >= 0 && at < cmbList->count())
            index = int(at);
    } else {
        for (int i = 0; i < cmbList->count(); ++i)
            if (cmbList->itemText(i).toUpper() == value.toUpper()) {
                index = i;
                break;
            }
    }
    cmbList->setCurrentIndex(index);
}

void TfrmProperties::ShowRowEditor(int row)
{
    if (row < 0 || row >= sgdProperties->rowCount())
        return;
    // Filling the editors sends the same change signals as a user's choice. Without this guard,
    // merely entering a row would write its value and run its dependent changes.
    const bool wasBuilding = std::exchange(m_building, true);
    CurrentRowNo = row;
    // A row's position is relative to the viewport, so the top of the grid and the viewport's
    // offset inside it are added. With 30, 20 and 44 the panel goes to 94.
    const int top = sgdProperties->geometry().top() + sgdProperties->viewport()->geometry().top()
                    + sgdProperties->rowViewportPosition(row);
    pnlMove->move(pnlMove->x(), top);
    // A row scrolled out above the grid or below the window must not leave its editor floating
    // over other controls.
    pnlMove->setVisible(top >= sgdProperties->geometry().top() && top < height());
    pnlMove->raise();
    ChooseEditor(row);
    lblPropertyName->setText(CellText(0, row));
    const QString value = CellText(1, row);
    const QString key = CellText(KeyCol, row);
    // isHidden tells whether the control itself was hidden. isVisible would also be false while
    // pnlMove or the window is not shown, and no editor would be found. The edit box is asked
    // first because an expression row shows it together with the button.
    if (!edtValue->isHidden()) {
        edtValue->setText(value);
        edtValue->selectAll();
    } else if (!cmbList->isHidden()) {
        SelectListValue(key, value);
    } else if (!clrList->isHidden()) {
        // A colour outside the list is put into entry 0 first, so that SelectColour finds it by
        // its text.
        if (!value.isEmpty() && !IsListedColour(value))
            AddCustomColour(value);
        SelectColour(value);
    } else if (!lblValue->isHidden()) {
        lblValue->setText(value);
    } else if (!DatePicker->isHidden()) {
        QDate date;
        // A text that is no date leaves the picker at the date it had.
        if (ReadShortDate(value, date))
            DatePicker->setDate(date);
    }
    // ApplyDependentChanges goes back to this value when a choice is refused, so it has to be the
    // one shown before the user changes anything.
    ValueBeforeEdit = value;
    if (key.toUpper() == QLatin1String("NAME") || key.toUpper() == QLatin1String("CAPTION"))
        RememberedName = value;
    CurrentKey = key;
    sgdProperties->setCurrentCell(row, 1);
    m_building = wasBuilding;
}

// Writes the current editor to its row and to the selected objects, then makes newRow the current
// one. With stay the editor is left as it is; otherwise the editor of newRow is opened.
void TfrmProperties::CommitRow(int newRow, bool stay)
{
    // A single row without a key stands for an empty grid and has nothing to write.
    if (sgdProperties->rowCount() == 1 && CellText(KeyCol, 0).isEmpty())
        return;
    // No row is being edited, so there is nothing to write and the new row is simply opened.
    if (CurrentRowNo < 0 || CurrentRowNo >= sgdProperties->rowCount()) {
        if (newRow >= 0 && newRow < sgdProperties->rowCount())
            ShowRowEditor(newRow);
        return;
    }
    const bool wasCommitting = std::exchange(m_committing, true);
    AltPressed = false;
    const int row = CurrentRowNo;
    const QString key = CellText(KeyCol, row).toUpper();
    QString value;
    bool hasEditor = true;
    // An edit box the user did not type into writes nothing, above all not a text its length limit cut short.
    if (!edtValue->isHidden() && !edtValue->isModified() && edtValue->text() != CellText(1, row))
        hasEditor = false;
    else if (!edtValue->isHidden())
        value = CheckEditValue(key, edtValue->text());
    else if (!cmbList->isHidden())
        value = CheckListValue(key, cmbList->currentText());
    else if (!clrList->isHidden())
        value = clrList->currentIndex() < 0 ? QString() : clrList->currentText();
    else if (!DatePicker->isHidden()) {
        // The refusal comes before CurrentRowNo changes, so the row stays current. The flag has to
        // be restored here as well, because the end of the method is not reached.
        if (!TakeTypedDate(DatePicker)) {
            m_committing = wasCommitting;
            return; // refused with its message: the picker keeps the text and the focus
        }
        value = ShortDateText(DatePicker->date());
    }
    else if (!lblValue->isHidden() && lblValue->text() != CellText(1, row))
        value = lblValue->text();
    else
        // Nothing to write: no editor, or a read-only value still as the row shows it (a "...." dialog that was
        // cancelled changed nothing, and one that was confirmed has written its value itself).
        hasEditor = false;
    if (hasEditor) {
        SetRowValue(row, value);
        // With several objects selected the rows start blank. An empty value then means "not
        // filled in", and writing it would wipe the property in all of them just by passing the
        // row.
        if (!SeveralSelected || !value.isEmpty())
            ApplyPropertyValue(key, value);
    }
    // Checked after the value was applied, against the row count as it is now. A target outside
    // the grid means staying on the row.
    if (newRow < 0 || newRow >= sgdProperties->rowCount())
        newRow = row;
    ValueBeforeEdit = CellText(1, newRow);
    CurrentRowNo = newRow;
    const QList<InspectedObject> selection = Selected();
    const QString kind = selection.isEmpty() ? QString() : ClassNameOf(selection.first());
    if (hasEditor
        && (key == QLatin1String("NAME") || key == QLatin1String("TRANSID") || key == QLatin1String("TABLENAME")
            || (key == QLatin1String("QUERYNAME") && kind == QLatin1String("TSQL"))
            || (key == QLatin1String("CAPTION")
                && (kind == QLatin1String("TReport") || kind == QLatin1String("TReportBlock")
                    || kind == QLatin1String("TReportButton")))))
        RememberedName = value;
    // When staying, the editor is not filled again, so its text and caret are left alone. Enter in
    // the edit box uses this.
    if (!stay)
        ShowRowEditor(newRow);
    m_committing = wasCommitting;
}

void TfrmProperties::MoveToRow(int row)
{
    // Moving to the current row does nothing, so a click on it neither commits nor refills the
    // editor.
    if (row < 0 || row >= sgdProperties->rowCount() || row == CurrentRowNo)
        return;
    CommitRow(row, false);
}

// Searches the keys, not the captions, below the current row first and then from the top. With
// CAPTION in rows 1 and COLOR in row 4, "c" goes from 1 to 4 and from 4 back to 1. If only the
// current row fits, nothing moves.
void TfrmProperties::JumpToInitial(QChar c)
{
    const QChar u = c.toUpper();
    const int count = sgdProperties->rowCount();
    auto starts = [&](int row) { return CellText(KeyCol, row).left(1).toUpper() == QString(u); };
    for (int row = CurrentRowNo + 1; row < count; ++row)
        if (starts(row)) {
            MoveToRow(row);
            return;
        }
    for (int row = 0; row <= CurrentRowNo && row < count; ++row)
        if (starts(row)) {
            MoveToRow(row);
            return;
        }
}

// ---- Keys

bool TfrmProperties::formKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        RaiseEditorWindow();
        return true;
    case Qt::Key_Alt:
        // Remembered but passed on. While it is set, Up and Down do not change the row, so
        // Alt+Down can still open a drop-down list. CommitRow resets it.
        AltPressed = true;
        return false;
    case Qt::Key_Down:
        // On the last row the key is passed on rather than wrapping to the top.
        if (AltPressed || CurrentRowNo >= sgdProperties->rowCount() - 1)
            return false;
        MoveToRow(CurrentRowNo + 1);
        return true;
    case Qt::Key_Up:
        if (AltPressed || CurrentRowNo <= 0)
            return false;
        MoveToRow(CurrentRowNo - 1);
        return true;
    default:
        return false;
    }
}

// Filters typing into the edit box: true swallows the key, false lets it through. Enter commits
// the row and keeps the editor open.
bool TfrmProperties::editKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CommitRow(CurrentRowNo, true);
        return true;
    }
    const QString text = event->text();
    // Keys without a printable character, such as Backspace or the arrows, must get through, or
    // the text could not be corrected.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QString key = CellText(KeyCol, CurrentRowNo).toUpper();
    const bool numeric = CellText(2, CurrentRowNo).toUpper() == QLatin1String("N") || key == QLatin1String("DATAWIDTH");
    // In a numeric row "5" goes in, while a minus sign, a point or a letter is swallowed.
    if (numeric)
        return !IsDigitText(text);
    if (key == QLatin1String("NAME")) {
        const QList<InspectedObject> selection = Selected();
        const bool field = !selection.isEmpty() && selection.first().Doc
                           && selection.first().Doc->Kind() == DesignKind::Field;
        for (QChar c : text) {
            // Names take the plain letters a to z in both cases, digits and the underscore. A
            // space is accepted too, except for a field: "Net Price" can be typed for another
            // object but not there.
            const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c.isDigit() || c == u'_';
            if (!letterOrDigit && !(c == u' ' && !field))
                return true;
        }
        return false;
    }
    if (key == QLatin1String("COLUMNNAME") && InspectorMode == QLatin1String("REPORT") && text.contains(u' '))
        return true;
    return false;
}

// Brings forward the window that belongs to the inspector's mode. In TI mode the grid there also
// gets the focus, before the window is raised. A mode without a window does nothing more.
void TfrmProperties::RaiseEditorWindow()
{
    QWidget *window = nullptr;
    if (InspectorMode == QLatin1String("REPORT")) {
        window = m_report.Window;
    } else if (InspectorMode == QLatin1String("TI")) {
        window = m_ti.Window;
        if (m_ti.FocusGrid)
            m_ti.FocusGrid();
    } else {
        window = m_surface.DesignerWindow;
    }
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

void TfrmProperties::StartTyping(QChar c)
{
    if (!!edtValue->isHidden())
        return;
    edtValue->setFocus();
    edtValue->setText(QString(c));
    // The character has replaced the old value. With the caret behind it and nothing selected, the
    // next key is added to it instead of overwriting it.
    edtValue->setCursorPosition(1);
    edtValue->deselect();
}

// ---- The list and colour editors, the picker

void TfrmProperties::listChanged(int index)
{
    // Leaves out changes made by the program while it fills the list, and the cleared selection
    // with index -1.
    if (m_building || index < 0 || CurrentRowNo < 0)
        return;
    const int row = CurrentRowNo;
    const QString key = CellText(KeyCol, row);
    const QString choice = cmbList->itemText(index);
    if (SeveralSelected) {
        if (!choice.isEmpty()) {
            ApplyPropertyValue(key, choice);
            // On a refusal the previous value is back already, so SetRowValue below must not run.
            // The single selection does the same.
            if (!ApplyDependentChanges(row, choice))
                return;
        }
    } else {
        // The row's value as it was: applying may refresh the grid from the objects.
        const QString before = CellText(1, row);
        ApplyPropertyValue(key, choice);
        // Choosing the same value again, even in another case, must not run the dependent changes,
        // since many of them empty other rows.
        if (choice.compare(before, Qt::CaseInsensitive) != 0) {
            if (!ApplyDependentChanges(row, choice))
                return;
            // Written a second time because the dependent changes came in between; the choice has
            // the last word on its own property.
            ApplyPropertyValue(key, choice);
        }
    }
    SetRowValue(row, choice);
}

void TfrmProperties::colourChanged(int index)
{
    if (m_building || index < 0 || CurrentRowNo < 0)
        return;
    const QString name = clrList->itemText(index);
    SetRowValue(CurrentRowNo, name);
    ApplyPropertyValue(CellText(KeyCol, CurrentRowNo), name);
    ApplyDependentChanges(CurrentRowNo, name);
}

void TfrmProperties::pickerChosen(int index)
{
    if (m_building || index < 0)
        return;
    SelectListedObject(cmbPropertiesList->itemText(index));
}

bool TfrmProperties::IsListedColour(const QString &colour) const
{
    // Starts at 1 because entry 0 is the place for a colour that is not in the list.
    for (int i = 1; i < clrList->count(); ++i)
        if (clrList->itemText(i).compare(colour, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TfrmProperties::AddCustomColour(const QString &colour)
{
    if (IsListedColour(colour))
        return;
    try {
        // Converted before the entry is changed: a text that is no colour throws here, and entry 0
        // keeps both its text and its swatch.
        const QColor c = VclTextToColor(colour);
        clrList->setItemText(0, colour);
        clrList->setItemData(0, c, Qt::DecorationRole);
    } catch (const Exception &) {
        // A text that is no colour leaves the box as it was.
    }
}

void TfrmProperties::SelectColour(const QString &colourName)
{
    // The fallback when no entry has this name: the custom entry for a single object, no selection
    // for several.
    clrList->setCurrentIndex(SeveralSelected ? -1 : 0);
    for (int i = 0; i < clrList->count(); ++i)
        if (clrList->itemText(i).compare(colourName, Qt::CaseInsensitive) == 0) {
            clrList->setCurrentIndex(i);
            return;
        }
}

// ---- Menus

void TfrmProperties::ArrangeClick(QAction *item)
{
    // With no kind remembered, RefreshSelection builds the rows again even in TI mode, where it
    // would otherwise keep them in the old order.
    ShownKind.clear();
    // A checkable item is toggled before it reports its trigger: unchecked now means it was checked.
    if (!item->isChecked()) {
        // Choosing the order in use would switch its mark off. The mark is set again and the
        // catalogue is not read anew.
        item->setChecked(true);
        return;
    }
    for (QAction *a : ArrangeGroup->actions())
        a->setChecked(false);
    OrderColumn = item == mnuOrder1   ? QStringLiteral("Porder1")
                  : item == mnuOrder2 ? QStringLiteral("Porder2")
                  : item == mnuOrder3 ? QStringLiteral("Porder3")
                                      : QStringLiteral("Porder");
    // The catalogue has to be read in the new order before the refresh, because BuildPropertyGrid
    // takes the rows as they come from it.
    ReadCatalogue();
    RefreshSelection();
    item->setChecked(true);
}

// ---- Layout

void TfrmProperties::LayoutEditors()
{
    const int pickerHeight = cmbPropertiesList->height();
    cmbPropertiesList->setGeometry(0, 0, width() - cmbPropertiesList->x(), pickerHeight);
    sgdProperties->setGeometry(-1, pickerHeight, width() + 1, height() - pickerHeight);
    const bool scroll = sgdProperties->verticalScrollBar()->isVisible();
    const int col0 = sgdProperties->columnWidth(0);
    // The value column gets what is left beside the name column and the scroll bar: a grid of 301
    // with a name column of 120 leaves 151 with a scroll bar and 171 without.
    sgdProperties->setColumnWidth(1, qMax(0, sgdProperties->width() - col0 - 10 - (scroll ? 20 : 0)));
    LayoutAfterSplit();
}

// Places everything that hangs on the split between the columns. The column widths have to be set
// before the call, since all positions are worked out from them.
void TfrmProperties::LayoutAfterSplit()
{
    const int col0 = sgdProperties->columnWidth(0);
    const int col1 = sgdProperties->columnWidth(1);
    drag->setGeometry(sgdProperties->x() + col0, sgdProperties->y(), 2, sgdProperties->height());
    drag->raise();
    // With columns of 120 and 151 the panel is 277 wide. The grid starts at -1, so the drag bar is
    // at 119, the middle line at 117, and the editors start at 119 with a width of 155.
    const int panelWidth = col0 + col1 + 1 + 5;
    pnlMove->setGeometry(0, pnlMove->y(), panelWidth, RowHeight + 2);
    const int middle = drag->x() - 2;
    pnlMiddleLine->move(middle, -1);
    const int left = middle + 2;
    const int listWidth = qMax(0, panelWidth - middle - 5);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbList, clrList, DatePicker, edtValue})
        w->setGeometry(left, 0, listWidth, RowHeight + 1);
    const int buttonWidth = RowHeight + 2;
    // The label gives up room for the button: with a row height of 20 the button is 22 wide, the
    // label goes from 119 to 250 and the button starts at 254.
    lblValue->setGeometry(left, 0, qMax(0, listWidth - buttonWidth - 2), RowHeight + 1);
    btnLink->setGeometry(panelWidth + 2 - buttonWidth - 3, 0, buttonWidth, RowHeight + 1);
    lblPropertyName->setGeometry(0, 0, qMax(0, middle), RowHeight + 1);
    if (!btnLink->isHidden())
        edtValue->setGeometry(lblValue->geometry());   // a typed expression leaves room for its "...." button
}

// An expression can be typed for one selected field. For several objects, or for anything but a
// field, the row shows the label and the button alone.
bool TfrmProperties::TypedExpressionKey(const QString &rowKey) const
{
    const QString key = rowKey.toUpper();
    if (key != QLatin1String("EXPRESSION") && key != QLatin1String("VALIDATEEXPRESSION")
        && key != QLatin1String("VISIBLEEXPRESSION"))
        return false;
    const QList<InspectedObject> selection = Selected();
    return selection.size() == 1 && selection.first().Doc && selection.first().Doc->Kind() == DesignKind::Field;
}

void TfrmProperties::MoveSplitter(int x)
{
    // Keeps the name column wider than 100; a drag further to the left is ignored.
    if (x <= 100)
        return;
    sgdProperties->setColumnWidth(0, x);
    const bool scroll = sgdProperties->verticalScrollBar()->isVisible();
    // The value column takes up the change, so both still fit the grid: with 301 and x at 150 it
    // gets 126 beside a scroll bar. A split far to the right gives 0, not a negative width.
    sgdProperties->setColumnWidth(1, qMax(0, sgdProperties->width() - x - 10 - (scroll ? 15 : 0)));
    LayoutAfterSplit();
}
