// Grid fill from definitions: entering an empty grid frame may open the fill-grid window of its automatic FILLGRID
// row, or copy the rows of another grid frame of the document through the SQLGRIDMAP field map of the definition,
// repeating rows by a REPEATCOUNT column or grouping them by a column with summed numeric columns.
#include "entry/uICManager.h"

#include "entry/UKorvexGrid.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {

const QString NotAGrid = QStringLiteral("Invalid fillgrid definition. Target frame is not a grid");

// Fifteen significant digits hide the rounding of binary fractions: 0.1 plus 0.2 gives "0.3" and
// not 0.30000000000000004.
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

// The source column that the map gives the target column, -1 without a map row; raises for a mapped source name
// that is no column of the source grid.
static int MappedSourceColumn(TQuery &map, const TKorvexGrid &source, const QString &targetName, QString *collate)
{
    // The search leaves the map on the row of the target column, from which the source name and
    // the collate type are read. Callers leave a column alone when they get -1.
    if (!map.Locate(QStringLiteral("targetfieldname"), targetName, TQuery::CaseInsensitive))
        return -1;
    const QString sourceName = map.FieldByName(QStringLiteral("sourcefieldname")).AsString().trimmed();
    const int c = source.FindColumn(sourceName);
    if (c < 0)
        throw Exception(QStringLiteral("Invalid fillgrid definition. ") + sourceName + QStringLiteral(" not found"));
    // Written only when a map row was found, so the caller must pass an empty string for each
    // column.
    if (collate)
        *collate = map.FieldByName(QStringLiteral("collatetype")).AsString().trimmed().toLower();
    return c;
}

// Works in two stages. An empty grid may first get the fill-grid window; then a definition with a
// source frame above 0 copies rows from another grid. Either stage may find no definition and do
// nothing.
void TICManager::FillGridFromDefinition(TKorvexGrid *grid)
{
    if (!grid)
        return;
    const int n = grid->FrameNo;
    const QString t = m_transId.trimmed().toLower();
    if (grid->GetFilledRowCount() == 0) {
        TQuery *autoShow = GetNamedQuery(QStringLiteral("Qfillgrid"));
        autoShow->Close();
        autoShow->SetSQL(QStringLiteral("Select * from FILLGRID where LCase(transid) = :t and LCase(autoshow)='t' "
                                        "and Targetframeno = :n"));
        autoShow->ParamByName(QStringLiteral("t")).SetAsString(t);
        autoShow->ParamByName(QStringLiteral("n")).SetAsInteger(n);
        autoShow->Open();
        // Source frame 0 marks a definition that fills from the window; those above 0 are handled
        // by the second stage.
        const bool show = !autoShow->Eof() && autoShow->FieldByName(QStringLiteral("sourceframeno")).AsInteger() == 0;
        const QString name = show ? autoShow->FieldByName(QStringLiteral("name")).AsString() : QString();
        const bool fromQuery =
            show && autoShow->FieldByName(QStringLiteral("fromkorvexQuery")).AsString().trimmed().toLower() == u"t";
        // Name and flag are already copied, so the query is closed before the callback runs and
        // the callback may use it again.
        autoShow->Close();
        if (show && OnShowFillGrid)
            OnShowFillGrid(name, fromQuery);
    }

    TQuery *defs = GetNamedQuery(QStringLiteral("QGridToGrid"));
    // The open result is kept as long as the document type stays the same. Active is tested first,
    // so the parameter is read only from an open query.
    if (!defs->Active() || defs->ParamByName(QStringLiteral("t")).Value().toString() != t) {
        defs->Close();
        defs->SetSQL(QStringLiteral("Select * from FILLGRID where LCase(transid) = :t and sourceframeno > 0"));
        defs->ParamByName(QStringLiteral("t")).SetAsString(t);
        defs->Open();
    }
    // The row found here stays current: the field reads below and FillGridGrouped depend on it.
    if (!defs->Locate(QStringLiteral("Targetframeno"), n))
        return;
    // The map of the definition found for this grid, opened again when another definition's map is open.
    const QString option = defs->FieldByName(QStringLiteral("name")).AsString().trimmed().toLower();
    TQuery *map = GetNamedQuery(QStringLiteral("QGridMap"));
    if (!map->Active() || map->ParamByName(QStringLiteral("t")).Value().toString() != t
        || map->ParamByName(QStringLiteral("o")).Value().toString() != option) {
        map->Close();
        map->SetSQL(QStringLiteral("Select * from SQLGRIDMAP where LCase(transid) = :t and lcase(trim(optionname)) = :o"));
        map->ParamByName(QStringLiteral("t")).SetAsString(t);
        map->ParamByName(QStringLiteral("o")).SetAsString(option);
        map->Open();
    }
    if (!defs->FieldByName(QStringLiteral("groupfield")).AsString().trimmed().isEmpty()) {
        FillGridGrouped(n);
        return;
    }

    auto *source = qobject_cast<TKorvexGrid *>(GetFrame(int(defs->FieldByName(QStringLiteral("sourceframeno")).AsInteger())));
    auto *target = qobject_cast<TKorvexGrid *>(GetFrame(n));
    // A target that is no grid raises, while a missing source ends quietly. The filled rows are
    // counted again because the window may have filled the grid meanwhile, and those rows must not
    // be overwritten.
    if (!target)
        throw Exception(NotAGrid);
    if (!source || target->GetFilledRowCount() > 0)
        return;
    const int repeat = source->FindRepeatCountColumn();
    int row = target->FixedRows();
    for (int r = source->FixedRows(); r < source->RowCount(); ++r) {
        if (source->GetRowState(r) == 0)
            continue;
        const QString repeatText = repeat < 0 ? QString() : source->GetCellValue(repeat, r).trimmed();
        // Without a count column, or with a blank count, the row is copied once. "3" gives three
        // target rows; "0" or a negative number gives none.
        const qint64 count = repeatText.isEmpty() ? 1 : TextToInt(repeatText);
        // The target row runs on across source rows: with one fixed row, counts of 2 and 3 fill
        // rows 1 and 2, then 3 to 5.
        for (qint64 k = 0; k < count; ++k, ++row) {
            if (target->RowCount() <= row)
                target->AppendRow();
            for (int c = target->FirstDataColumn(); c < target->ColCount(); ++c) {
                const int from = MappedSourceColumn(*map, *source, target->GetColumnName(c), nullptr);
                if (from >= 0)
                    target->SetCells(c, row, source->Cells(from, r));
            }
            // A second pass, so that each cell is run with the whole row already copied, including
            // the columns to its right.
            for (int c = target->FirstDataColumn(); c < target->ColCount(); ++c)
                target->RunCell(c, row);
        }
    }
}

// Gives each distinct value of the group column one target row. It expects both queries open and
// the definition cursor on this grid's row, as FillGridFromDefinition leaves them.
void TICManager::FillGridGrouped(int frameNo)
{
    TQuery *defs = GetNamedQuery(QStringLiteral("QGridToGrid"));
    TQuery *map = GetNamedQuery(QStringLiteral("QGridMap"));
    auto *source = qobject_cast<TKorvexGrid *>(GetFrame(int(defs->FieldByName(QStringLiteral("sourceframeno")).AsInteger())));
    auto *target = qobject_cast<TKorvexGrid *>(GetFrame(frameNo));
    if (!target)
        throw Exception(NotAGrid);
    if (!source || target->GetFilledRowCount() > 0)
        return;
    const int groupCol = source->FindColumn(defs->FieldByName(QStringLiteral("groupfield")).AsString().trimmed());
    if (groupCol < 0)
        return;
    QHash<QString, int> groups;     // lower-cased group value: its place in order of first appearance
    for (int r = source->FixedRows(); r < source->RowCount(); ++r) {
        if (source->GetRowState(r) == 0)
            continue;
        const QString value = source->Cells(groupCol, r).trimmed().toLower();
        // An unknown value gets the current size as its place: the values A, B, a give 0, 1, 0.
        // Inserting a known value again changes nothing.
        const int g = groups.value(value, int(groups.size()));
        groups.insert(value, g);
        const int row = target->FixedRows() + g;
        while (target->RowCount() <= row)
            target->AppendRow();
        for (int c = target->FirstDataColumn(); c < target->ColCount(); ++c) {
            QString collate;
            const int from = MappedSourceColumn(*map, *source, target->GetColumnName(c), &collate);
            if (from < 0)
                continue;
            // Only numeric columns with collate type "s" are summed, a blank counting as 0: 1200
            // and 300.5 give "1500.5". The running sum is kept in the target cell itself.
            if (target->GetColumnDataType(c).toLower() == u'n' && collate == u"s") {
                const QString current = StripSeparators(target->Cells(c, row)).trimmed();
                const QString added = StripSeparators(source->Cells(from, r)).trimmed();
                const double sum = (current.isEmpty() ? 0 : TextToFloat(current)) + (added.isEmpty() ? 0 : TextToFloat(added));
                target->SetCells(c, row, NumberText(sum));
            } else if (target->Cells(c, row).isEmpty()) {
                // Other columns keep the first value that is not empty, so later rows of the group
                // only fill gaps.
                target->SetCells(c, row, source->Cells(from, r));
            }
        }
        // Runs after each source row and not once per group: a group of three rows has its cells
        // run three times, the last time with the full sums.
        for (int c = target->FirstDataColumn(); c < target->ColCount(); ++c)
            target->RunCell(c, row);
    }
}
