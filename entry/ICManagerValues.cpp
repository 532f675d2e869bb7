// Field values by name: a reserved variable, a field control, a column of a grid frame, then the open sub-form's
// grid. A read leaves the record id, the type letter and the decimals of what it read for the query binding.
#include "entry/ICManagerFields.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"
#include "foundation/uGeneralFunctions.h"

using namespace ICManagerFields;

namespace {

// The values of a column over the filled rows, each after ",", quoted for text and date columns.
void AppendFilledValues(TKorvexGrid &grid, int column, QString &result)
{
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

QString TICManager::GetFieldValue(const QString &name, int row)
{
    m_lastId = 0;
    m_lastType = u'C';
    m_lastDecimals = 0;
    QString result;
    const QString field = name.trimmed();
    if (field.isEmpty())
        return result;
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
            result = result.trimmed().mid(1);
        } else {
            result = grid->GetCellValue(column, r);
            m_lastId = grid->GetCellId(column, r);
        }
    }
    if (SubFormGrid) {
        const int c = SubFormGrid->FindColumn(field);
        if (c >= 0) {
            const int r = row == 0 ? SubFormGrid->Row() : row;
            if (r == -1) {
                QString more;
                AppendFilledValues(*SubFormGrid, c, more);
                result += result.isEmpty() ? more.mid(1) : more;
            } else {
                result = SubFormGrid->GetCellValue(c, r);
                m_lastId = SubFormGrid->GetCellId(c, r);
            }
        }
    }
    return result;
}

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
        l->SetSelectedId(0);
        type = l->DataType;
    }
    if (!type.isNull()) {
        m_eval->RegisterVariable(field, type.toLower(), value);
        return;
    }
    int column = 0;
    TKorvexGrid *grid = FindGridColumn(field, &column);
    if (!grid)
        return;
    const int r = row == 0 ? grid->Row() : row;
    while (grid->RowCount() <= r)
        grid->AppendRow();
    grid->SetCells(column, r, value);
    m_eval->RegisterVariable(field, grid->GetColumnDataType(column).toLower(), value);
    grid->SetCellId(column, r, 0);
}
