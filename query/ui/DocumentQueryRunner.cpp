/*
 * Runs a query off screen and copies its rows into an entry grid. RunDocumentQuery chooses a data
 * module and a field source, the engine fills a local ResultGrid, and WriteResult copies the rows
 * tagged "[v]" from there. The module, the fields and the result are declared before the engine,
 * which works on raw pointers to them, so they are destroyed after it.
 */
#include "query/ui/DocumentQueryRunner.h"

#include "entry/UKorvexGrid.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/UPDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "query/IDocumentFields.h"
#include "query/ResultGrid.h"
#include "query/uIKorvexQuery.h"
#include "query/ui/ICManagerFields.h"

#include <memory>

namespace {

// A stored document without a screen: the values are the variables of the grid's evaluator, which hold the
// parent row's values.
class EvaluatorFields : public IDocumentFields
{
public:
    explicit EvaluatorFields(TKorvexEVAL *eval) : m_eval(eval) {}

    TDocumentFieldValue GetFieldValue(const QString &name, int) override
    {
        TDocumentFieldValue v;
        if (!m_eval)
            return v;
        // The type goes with the variable just fetched, so it is read after GetVariable. "Number"
        // would give 'n', an empty type gives 'c'.
        v.Text = m_eval->GetVariable(name);
        const QString type = m_eval->LastVarType.toLower();
        v.Type = type.isEmpty() ? QChar(u'c') : type.front();
        return v;
    }
    // Without a screen there is nothing to write to, so the engine's writes and SQL requests are
    // dropped.
    void SetFieldValue(const QString &, int, const QString &) override {}
    void FireSql(const QString &, const QString &) override {}

private:
    TKorvexEVAL *m_eval;
};

QString CompanyDatabase()
{
    TPDM *pdm = TPDM::Instance();
    return pdm ? pdm->DatabaseName : QStringLiteral("KorvexPDM");
}

// The value rows of the result into the entry grid; a column the grid does not define yet takes the IView
// column's name and width.
void WriteResult(const TIKorvexQuery &engine, const ResultGrid &result, TKorvexGrid &grid)
{
    // The rows are collected first because the entry grid is sized from their count.
    QList<int> rows;
    for (int r = result.FixedRows(); r < result.RowCount(); ++r)
        if (result.Tag(r).contains(QLatin1String("[v]")))
            rows << r;
    grid.BeginCellBatch();
    grid.SetColCount(result.ColCount());
    // One row stays below the headings even without values: with one fixed row, three value rows
    // give 4 rows and none gives 2.
    grid.SetRowCount(grid.FixedRows() + std::max<int>(int(rows.size()), 1));
    for (int c = 0; c < result.ColCount(); ++c) {
        grid.SetCells(c, 0, result.Cell(c, 0).replace(u'~', u' ').trimmed());
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            grid.SetCells(c, r, QString());
    }
    const QStringList &names = engine.ColumnNames();
    // Column 0 is the mark and has no name, so grid column c takes names[c - 1].
    for (int c = 1; c < result.TagColumn() && c - 1 < names.size(); ++c) {
        if (!grid.GetColumnName(c).trimmed().isEmpty())
            continue;
        grid.SetColumnName(c, names.at(c - 1));
        // A negative width marks a hidden column.
        if (result.ColWidth(c) < 0)
            grid.SetColumnHidden(c, true);
        else
            grid.SetColWidths(c, result.ColWidth(c));
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (int c = 0; c < result.ColCount(); ++c)
            grid.SetCells(c, grid.FixedRows() + int(i), result.Cell(c, rows[i]));
    grid.EndCellBatch();
}

} // namespace

void RunDocumentQuery(TKorvexGrid *grid, const QString &queryName, int parentRow, TICManager *manager,
                      QLabel * /*markPicture: marked rows show their "." mark*/, TKorvexQueryDM *dataModule)
{
    if (!grid)
        return;
    // Stays empty when the caller passes a module; otherwise it keeps the module made here alive
    // until the function returns.
    std::unique_ptr<TKorvexQueryDM> ownModule;
    if (!dataModule) {
        ownModule = std::make_unique<TKorvexQueryDM>(CompanyDatabase());
        dataModule = ownModule.get();
    }
    std::unique_ptr<IDocumentFields> fields;
    if (manager)
        fields = std::make_unique<TICManagerFields>(*manager);
    else
        fields = std::make_unique<EvaluatorFields>(grid->Parser);
    ResultGrid result;
    TIKorvexQuery engine;
    engine.SetTraceCallback([](const QString &line) { Trace(line); });
    engine.DatabaseName = dataModule->DatabaseName();
    engine.SetDataModule(dataModule);
    // One grid row per record: the entry grid shows no continuation rows.
    engine.WrapMode = false;
    engine.SetGrid(&result);
    engine.SetQueryName(queryName.trimmed().toLower());
    engine.DocManager = fields.get();
    engine.DocRow = parentRow;
    engine.RunQuery();
    WriteResult(engine, result, *grid);
}
