/*
 * Runs a query whose records form a tree and fills the grid with the rows of the nodes now
 * showing. The definition row flagged as the tree SQL supplies the tree dataset and its field
 * names. The node collection in m_treeGrid picks the next tree record, while the base engine still
 * prepares the run and writes the rows. Expand, collapse and search all end in refill, which
 * builds the rows again from the result sets already open. The Saved fields carry the node to
 * return to: they are loaded with the query name, used by FillGrid and written to a text file on
 * destruction.
 */
#include "query/UTreeKorvexQuery.h"

#include "foundation/CurrentValues.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"
#include "query/ResultGrid.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

bool FlagSet(const QString &text)
{
    return text.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// Returns the name unchanged so the check can be nested in the expression that builds SQL;
// anything that is not a plain identifier throws before it reaches the statement.
QString CheckedName(const QString &name)
{
    if (!SqlDialect::IsValidIdent(name))
        throw Exception(QStringLiteral("Invalid name: ") + name);
    return name;
}

// A file that cannot be opened gives an empty list, so callers treat a missing positions file like
// one without entries.
QStringList ReadLines(const QString &file)
{
    QStringList lines;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

} // namespace

TTreeKorvexQuery::TTreeKorvexQuery()
    : m_treeGrid(std::make_unique<TDataTreeExColl>())
{
    QueryKind = QStringLiteral("treequery");
    // Both callbacks capture this; the collection is owned by this object and reset in the
    // destructor, so they do not outlive it.
    m_treeGrid->OnNodeFound = [this](const QString &treeId, const QString &text, double id, int level) {
        gotoFoundNode(treeId, text, id, level);
    };
    m_treeGrid->OnNeedTreeDataSet = [this] { return findTreeDataSet(); };
}

TTreeKorvexQuery::~TTreeKorvexQuery()
{
    // SavePosition looks the node up in m_treeGrid, so it has to run before the reset below. The
    // catch is needed because an exception leaving a destructor ends the program.
    try {
        SavePosition();
    } catch (...) {
        // A position that cannot be written is not kept; closing goes on.
    }
    m_treeGrid.reset();
    if (SearchDataSet)
        SearchDataSet->Close();
}

QString TTreeKorvexQuery::PositionsFile()
{
    return QDir(Current().ProgramPath).filePath(QStringLiteral("querylist.txt"));
}

// ---------------------------------------------------------------------------------------------------------------
// Definition

void TTreeKorvexQuery::SetQueryName(const QString &name)
{
    TKorvexQuery::SetQueryName(name);
    loadSavedPosition();
}

// Besides returning the id, this sets PrimaryField, SecondaryField and SearchTable from the first
// flagged row; later flagged rows are ignored. Without a flagged row those fields keep their
// values, which is why BuildSQLList clears them first. The scan moves the shared definition query
// and leaves it on its first record, not where it stood before.
qint64 TTreeKorvexQuery::treeSqlId()
{
    TQuery &sqls = *DefinitionQuery(QStringLiteral("QuerySQL"));
    if (!sqls.Active())
        return 0;
    qint64 id = 0;
    for (sqls.First(); !sqls.Eof(); sqls.Next())
        if (FlagSet(sqls.FieldByName(QStringLiteral("TreeQuery")).AsString())) {
            id = sqls.FieldByName(QStringLiteral("QuerySQLid")).AsInteger();
            PrimaryField = sqls.FieldByName(QStringLiteral("PrimaryField")).AsString().trimmed();
            SecondaryField = sqls.FieldByName(QStringLiteral("SecondaryField")).AsString().trimmed();
            SearchTable = QStringLiteral("Master");
            if (SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("QUERYSQL"), QStringLiteral("SearchTablename"))) {
                const QString table = sqls.FieldByName(QStringLiteral("SearchTablename")).AsString().trimmed().toUpper();
                if (!table.isEmpty())
                    SearchTable = table;
            }
            break;
        }
    sqls.First();
    return id;
}

void TTreeKorvexQuery::BuildSQLList()
{
    TKorvexQuery::BuildSQLList();
    TreeDataSet = nullptr;
    PrimaryField.clear();
    SecondaryField.clear();
    SearchTable = QStringLiteral("Master");
    if (const qint64 id = treeSqlId()) {
        // Work queries are found by name, "Q" plus the QuerySQLid: id 12 gives "Q12". The names
        // are checked here too, so a bad definition fails while the SQL list is built and not
        // first at a search.
        TreeDataSet = GetWorkQuery(QStringLiteral("Q") + QString::number(id));
        CheckedName(SearchTable);
        if (!PrimaryField.isEmpty())
            CheckedName(PrimaryField);
        if (!SecondaryField.isEmpty())
            CheckedName(SecondaryField);
    }
}

// Looks the tree SQL up again on each request and hands over the field names with it, so the
// collection does not depend on FillGrid having run.
TQuery *TTreeKorvexQuery::findTreeDataSet()
{
    const qint64 id = treeSqlId();
    if (!id)
        return nullptr;
    m_treeGrid->SetPrimaryField(PrimaryField);
    m_treeGrid->SetSecondaryField(SecondaryField);
    return GetWorkQuery(QStringLiteral("Q") + QString::number(id));
}

void TTreeKorvexQuery::SetGrid(ResultGrid *grid)
{
    if (grid == Grid())
        return;
    m_treeGrid->SetGrid(grid);
    TKorvexQuery::SetGrid(grid);
}

// ---------------------------------------------------------------------------------------------------------------
// The run

void TTreeKorvexQuery::openSearchDataSet()
{
    if (PrimaryField.isEmpty())
        throw Exception(QStringLiteral("Primary Field may not be set!"));
    SearchDataSet = GetWorkQuery(QStringLiteral("FSearchDataSet"));
    SearchDataSet->Close();
    const QString table = SqlDialect::quoteIdent(CheckedName(SearchTable));
    // The key column is named after the table: "Master" gives "MasterID". The joined name is
    // checked as a whole.
    const QString id = SqlDialect::quoteIdent(CheckedName(SearchTable + QStringLiteral("ID")));
    const QString primary = SqlDialect::quoteIdent(CheckedName(PrimaryField));
    // The comma belongs to the optional part, so without a secondary field both drop out and the
    // column list stays valid.
    const QString secondary =
        SecondaryField.isEmpty() ? QString() : SqlDialect::quoteIdent(CheckedName(SecondaryField)) + QStringLiteral(",");
    SearchDataSet->SetSQL(QStringLiteral("SELECT ") + id + QStringLiteral(" , ") + primary + QStringLiteral(" , ") + secondary
                          + QStringLiteral("  MLEVEL, MTREEID, MNSIBBLESTR, MNOOFCHILD, MPARENT ,MSTATUS  FROM ") + table
                          + QStringLiteral(" ORDER BY ") + primary);
    SearchDataSet->Open();
    m_treeGrid->SetSearchDataSet(SearchDataSet);
}

bool TTreeKorvexQuery::RunQuery()
{
    // Column expressions that run SQL reach the company, as in the plain engine.
    Evaluator().DatabaseName = DatabaseName;
    Evaluator().OwnerComponent = DataModule();
    const bool cancelled = Prepare();
    if (TreeDataSet)
        openSearchDataSet();
    if (!cancelled) {
        Execute();
        // The text can only be selected once Execute has filled the rows.
        m_treeGrid->SelectRowByText(SavedText);
    }
    m_treeGrid->LevelCol = ColumnIndex(QStringLiteral("MLEVEL"));
    m_treeGrid->SiblingCol = ColumnIndex(QStringLiteral("MNSIBBLESTR"));
    return true;
}

void TTreeKorvexQuery::OpenResultSQLs()
{
    TKorvexQuery::OpenResultSQLs();
    m_treeGrid->DataSetReopened();
}

void TTreeKorvexQuery::NextRecord(TQuery &dataset)
{
    // Only the tree SQL steps by visible node; other result sets advance one record at a time.
    if (&dataset == TreeDataSet)
        m_treeGrid->NextVisibleRecord(dataset);
    else
        dataset.Next();
}

// Used for the first fill and for every refill. The order matters: the collection gets its dataset
// and field names first, then the saved path is expanded, and only then are the result sets
// rewound and the rows read.
void TTreeKorvexQuery::FillGrid()
{
    TDataTreeExColl &tree = *m_treeGrid;
    tree.PlusPicture = PlusPicture;
    tree.MinusPicture = MinusPicture;
    tree.SetTreeDataSet(TreeDataSet);
    tree.SetPrimaryField(PrimaryField);
    if (!SecondaryField.isEmpty())
        tree.SetSecondaryField(SecondaryField);
    tree.SearchTable = SearchTable;
    // Stays 0 when no definition column carries the primary field's name.
    TreeColumnNo = 0;
    TQuery &cols = *DefinitionQuery(QStringLiteral("QueryCols"));
    for (cols.First(); !cols.Eof(); cols.Next())
        if (cols.FieldByName(QStringLiteral("ColumnName")).AsString().trimmed().compare(PrimaryField, Qt::CaseInsensitive) == 0) {
            TreeColumnNo = int(cols.FieldByName(QStringLiteral("ColumnNo")).AsInteger());
            break;
        }
    cols.First();
    if (HasSavedPosition)
        tree.ExpandPath(SavedTreeId, SavedLevel, SavedId);
    for (TQuery *q : ResultSets())
        if (q->Active())
            q->First();
    BeginFlatRows();
    if (NoRows)
        return;
    while (!EndOfData) {
        EvaluateRow();
        if (rowPasses())
            WriteFlatRow();
        advanceRecords();
    }
    ResetValues();
}

// Fills one row from left to right. The first column is always the node's primary text, whatever
// its definition says. The others take a field or the result of a prepared expression; a
// ComputeLater expression is not run here and leaves the value empty, which becomes "0" in a
// numeric column.
void TTreeKorvexQuery::EvaluateRow()
{
    TKorvexEVAL &eval = Evaluator();
    const std::vector<TColData> &columns = Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const TColData &c = columns[i];
        FireEvent(QStringLiteral("beforeprintcol"), c.ColumnName.toLower());
        QString value;
        if (i == 0) {
            value = m_treeGrid->PrimaryText();
        } else {
            if (c.DataType.isEmpty())
                throw Exception(QStringLiteral("DataType Not For  Q ") + QString::number(c.SqlNumber));
            if (c.ValueExpression < 0) {
                value = fieldText(c);
            } else if (!c.ComputeLater) {
                eval.RunPrepared(c.ValueExpression);
                Number n;
                value = c.TypeLetter() == u'n' ? evaluatedNumber(c, eval.Result, &n) : eval.Result.toString();
            }
        }
        if (c.TypeLetter() == u'n') {
            if (value.isEmpty())
                value = QStringLiteral("0");
            // Adds the previous row's value to this one: 1200 before and 50 now gives 1250.
            // Separators are stripped first because both values are held as text.
            if (c.RunningTotal) {
                Number now, before;
                EvalNumbers::ReadDecimal(StripSeparators(value), now);
                EvalNumbers::ReadDecimal(StripSeparators(PreviousValues.value(int(i))), before);
                value = EvalNumbers::DecimalText(EvalNumbers::Add(now, before));
            }
            eval.RegisterVariable(QStringLiteral("Tot") + c.ColumnName, u'n', GrandTotals.value(int(i)));
        }
        setCurrent(int(i), value);
        // Assigned inside the loop, so an expression further right can use the values already set
        // for this row.
        eval.AssignVariableAt(c.Variable, c.TypeLetter(), value);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Grid events

bool TTreeKorvexQuery::handleKey(int key, Qt::KeyboardModifiers /*modifiers*/)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        GridDblClick();
        return true;
    }
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        m_treeGrid->NavigateKey(key);
        return true;
    }
    return false;
}

void TTreeKorvexQuery::GridClick()
{
    if (Grid())
        FocusedCellSelected = Grid()->Col() != TreeColumnNo;
}

void TTreeKorvexQuery::refill()
{
    ResultGrid &grid = *Grid();
    if (BeforeRefill)
        BeforeRefill();
    // The destructor calls the hook on every way out, also when FillGrid throws, so BeforeRefill
    // is always paired with AfterRefill. The hook itself must not throw, since destructors are
    // noexcept.
    struct After
    {
        const std::function<void()> &hook;
        ~After()
        {
            if (hook)
                hook();
        }
    } after{AfterRefill};
    grid.ClearRows();
    grid.SetRowCount(grid.FixedRows() + 1);
    // Output starts again from the last fixed row: with one fixed row OutputRow is 0 and the grid
    // is cut to two rows.
    OutputRow = grid.FixedRows() - 1;
    ValueRowCount = 0;
    FillGrid();
}

void TTreeKorvexQuery::GridDblClick()
{
    ResultGrid *grid = Grid();
    if (!grid)
        return;
    const int oldRow = grid->Row();
    // The node is the row's: its tree column holds the primary text, whichever cell was clicked.
    m_treeGrid->CurrentRow = oldRow;
    m_treeGrid->ClickedText = grid->Cell(1, oldRow);
    const int oldCount = grid->RowCount();
    const int oldTop = grid->TopRow();
    const TTreeNode *node = m_treeGrid->ToggleNode();
    // Cleared before the refill; otherwise FillGrid would expand the path to the saved node again
    // and could undo a collapse.
    HasSavedPosition = false;
    if (node && node->Children > 0) {
        refill();
        restoreView(grid->RowCount() - oldCount, oldRow, oldTop);
        return;
    }
    TKorvexQuery::GridDblClick();
}

// Scrolls down by the added rows when they do not fit below the clicked row. With 20 visible rows,
// top row 1 and clicked row 15, 20 + 1 - 15 = 6 rows remain counting the clicked one; 10 added
// rows exceed that, so the top becomes 11. After a collapse addedRows is negative and the top
// stays.
void TTreeKorvexQuery::restoreView(int addedRows, int oldRow, int oldTopRow)
{
    ResultGrid &grid = *Grid();
    int top = oldTopRow;
    const int visible = grid.VisibleRowCount();
    if (visible < grid.RowCount() - grid.FixedRows() && addedRows > 0 && visible + oldTopRow - oldRow < addedRows)
        top += addedRows;
    grid.SetTopRow(top);
    grid.SetCurrentCell(grid.Col(), std::min(oldRow, grid.RowCount() - 1));
}

// Makes the found node the saved position, so the refill opens its path through FillGrid. Without
// a grid the position just waits for the next fill.
void TTreeKorvexQuery::gotoFoundNode(const QString &treeId, const QString &text, double id, int level)
{
    SavedTreeId = treeId;
    SavedText = text;
    SavedId = id;
    SavedLevel = level;
    HasSavedPosition = true;
    if (!Grid())
        return;
    m_treeGrid->CurrentRow = Grid()->Row();
    m_treeGrid->ClickedText = Grid()->Cell(1, Grid()->Row());
    refill();
}

void TTreeKorvexQuery::ShowTreeSearch()
{
    // Opened again for each search, so the dialog works on the table's present records.
    if (TreeDataSet)
        openSearchDataSet();
    m_treeGrid->ShowSearch();
}

// ---------------------------------------------------------------------------------------------------------------
// The saved node

void TTreeKorvexQuery::loadSavedPosition()
{
    HasSavedPosition = false;
    SavedTreeId.clear();
    SavedText.clear();
    SavedId = 0;
    SavedLevel = 0;
    const QString key = QString::number(QueryMasterId());
    for (const QString &line : ReadLines(PositionsFile())) {
        // An empty line ends the search; SavePosition drops empty lines when it rewrites the file.
        if (line.isEmpty())
            return;
        if (line.section(u',', 0, 0).trimmed() != key)
            continue;
        bool idOk = false, levelOk = false;
        const double id = line.section(u',', 1, 1).toDouble(&idOk);
        const int level = line.section(u',', 3, 3).toInt(&levelOk);
        if (!idOk || !levelOk)
            return;
        SavedId = id;
        SavedTreeId = line.section(u',', 2, 2);
        SavedLevel = level;
        // Takes everything from the fifth field on, so commas in the text survive:
        // "17,205,AB,2,Pumps, small" gives "Pumps, small".
        SavedText = line.section(u',', 4);
        HasSavedPosition = true;
        return;
    }
}

void TTreeKorvexQuery::SavePosition()
{
    if (!Grid() || QueryMasterId() == 0 || !TreeDataSet || !TreeDataSet->Active())
        return;
    const TTreeNode *node = m_treeGrid->FindNode(Grid()->Cell(1, Grid()->Row()));
    if (!node)
        return;
    SavedTreeId = node->TreeId;
    SavedLevel = node->Level;
    SavedId = node->Id;
    SavedText = node->Primary;
    // Each query has one line in the file, so a line break inside the tree id would split the
    // entry.
    QString treeId = node->TreeId;
    treeId.remove(u'\n');
    const QString key = QString::number(QueryMasterId());
    // Read again now: another window may have written its line since this one opened.
    QStringList lines = ReadLines(PositionsFile());
    lines.removeIf([&key](const QString &line) { return line.isEmpty() || line.section(u',', 0, 0).trimmed() == key; });
    // Fifteen significant digits keep an id such as 1234567 whole; the default of six would write
    // 1.23457e+06.
    lines << key + u',' + QString::number(node->Id, 'g', 15) + u',' + treeId + u',' + QString::number(node->Level) + u','
                 + node->Primary;
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the earlier positions in place.
    QSaveFile f(PositionsFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&f);
    for (const QString &line : std::as_const(lines))
        out << line << '\n';
    // The stream buffers its text; without the flush, commit could put a file in place that lacks
    // the last lines.
    out.flush();
    f.commit();
}
