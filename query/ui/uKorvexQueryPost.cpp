// The result window's commands that write documents: posting the stored documents of the marked rows again, and
// numbering the marked rows from a series.
#include "query/ui/uKorvexQueryMain.h"

#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/TQuery.h"
#include "query/UAutoGenSequence.h"
#include "query/uKorvexQuery.h"
#include "query/uQueryProvideData.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/UAutoGenSequenceWindow.h"

namespace {

// The number in a grid cell, separators removed; 0 when it is none.
double CellNumber(const QString &text)
{
    bool ok = false;
    const double value = StripSeparators(text).trimmed().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

void TfrmKorvexQuery::PostMarkedRows()
{
    TQuery &master = *m_engine->DefinitionQuery(QStringLiteral("QueryMaster"));
    if (!master.Active())
        return;
    const QString type = master.FieldByName(QStringLiteral("Transid")).AsString().trimmed();
    if (type.isEmpty())
        return;
    const int idColumn = m_engine->ColumnIndex(master.FieldByName(QStringLiteral("RecordidColumn")).AsString().trimmed());
    if (idColumn < 1) {
        ShowMessage(QStringLiteral("Id field not found"));
        return;
    }
    if (!m_poster) {
        m_poster = std::make_unique<TQueryProvideData>();
        m_poster->DataModule = m_dm.get();
        m_poster->DatabaseName = m_engine->DatabaseName;
    }
    // The IView may limit the linked documents posted to one link definition.
    m_poster->LinkIds.reset();
    if (master.HasField(QStringLiteral("LinkEntryDocid"))) {
        const QString link = master.FieldByName(QStringLiteral("LinkEntryDocid")).AsString().trimmed();
        if (!link.isEmpty())
            m_poster->LinkIds = QStringList{link};
    }
    m_poster->SetTransId(type);

    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        if (m_grid.Mark(r) != QLatin1String("."))
            continue;
        ShowProgress(QStringLiteral("Posting ") + QString::number(r));
        // A cell that is no record id posts nothing: record 0 would store a new, empty document.
        if (const double id = CellNumber(m_grid.Cell(idColumn, r)); id != 0)
            m_poster->PostRecord(id);
        m_grid.SetMark(r, QStringLiteral(" "));
    }
    ShowProgress(QString());
    ShowResult();
}

void TfrmKorvexQuery::NumberMarkedRows(const QString &caption)
{
    QString name = caption;
    if (const int amp = int(name.indexOf(u'&')); amp >= 0)
        name.remove(amp, 1);
    if (name.isEmpty())
        return;
    TfrmautoGenSequence dialog(m_engine->DatabaseName, this);
    dialog.OnBindSequenceQuery = [this](TQuery &q) { BindSequenceQuery(q); };
    dialog.OnApplyNumbering = [this, &dialog] { ApplyNumbering(dialog.Sequence); };
    dialog.Execute(name);
}

void TfrmKorvexQuery::BindSequenceQuery(TQuery &query)
{
    if (m_engine->OnBindQuery)
        m_engine->OnBindQuery(query);
}

void TfrmKorvexQuery::ApplyNumbering(TAutoGenSequence &sequence)
{
    const int updateColumn = m_engine->ColumnIndex(sequence.UpdateField);
    const int idColumn = m_engine->ColumnIndex(sequence.UpdateTable + QStringLiteral("id"));
    const int seriesColumn = m_engine->ColumnIndex(sequence.SeqIdColumn);
    if (idColumn < 1)
        return;
    // The numbers given so far stay in the grid when a row stops the numbering.
    struct Reload
    {
        TResultGridView *view;
        ~Reload() { view->Reload(); }
    } reload{m_view};
    sequence.Exhausted = false;
    double series = sequence.AllowSelection ? sequence.SeriesId : 0;
    for (int r = m_grid.FixedRows(); r < m_grid.RowCount(); ++r) {
        if (m_grid.Mark(r) != QLatin1String(".") || (updateColumn >= 1 && !m_grid.Cell(updateColumn, r).trimmed().isEmpty()))
            continue;
        const double recordId = CellNumber(m_grid.Cell(idColumn, r));
        if (!sequence.AllowSelection && seriesColumn >= 1)
            series = CellNumber(m_grid.Cell(seriesColumn, r));
        const QString number = sequence.NumberRecord(series, recordId);
        if (updateColumn >= 1 && !number.isEmpty())
            m_grid.SetCell(updateColumn, r, number);
        if (sequence.Exhausted)
            break;
    }
}
