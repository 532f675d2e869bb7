/*
 * Loads a stored query definition from the QUERY tables and runs it into a result grid.
 * SetQueryName goes through load, which reads the definition, the event scripts and the temporary
 * table names; RunQuery then lets Prepare deal with parameters and columns, and Execute or
 * executeSorted opens the SQLs and fills the grid. The data module and DatabaseName must be set
 * before a load. The methods share named work queries on that module, so a cursor moved or a query
 * closed in one method is seen by the others. Expressions and scripts call back into the engine
 * through handlers set on the evaluator.
 */
#include "query/uKorvexQuery.h"

#include "docstore/uValueStock.h"
#include "expr/EvalEvents.h"
#include "foundation/CurrentValues.h"
#include "foundation/TKorvexQueryDM.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "foundation/uSkin.h"
#include "platform/Exception.h"
#include "platform/SchemaCatalogue.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "query/uQueryMatch.h"
#include "query/uStoreIView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

// A QUERYSQL flag is set when its text is "t" in any case.
bool FlagSet(const QString &text)
{
    // Blanks around the letter are ignored, so " T " is set, while "true" and an empty text are
    // not.
    return text.trimmed().compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

// Used to find where a table name ends in SQL text. Digits, underscores and letters outside ASCII
// do not count as letters, so they end a name there.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Creation and configuration

TKorvexQuery::TKorvexQuery()
    : m_ownDM(std::make_unique<TKorvexQueryDM>(QString())), m_dm(m_ownDM.get()),
      m_eval(std::make_unique<TKorvexEVAL>()), m_stock(std::make_unique<TValueStock>()),
      m_storeIView(std::make_unique<TStoreIView>()), m_trace([](const QString &) {})
{
    // The result runs from 0 to bound - 1; prepareTempTables asks with 10000 and so gets 0 to
    // 9999.
    Random = [](int bound) { return int(QRandomGenerator::global()->bounded(bound)); };
    // The evaluator receives addresses, not copies: it works on this object's own stock valuer and
    // total lists, which must stay where they are for as long as it uses them.
    m_eval->StockValuer = m_stock.get();
    m_eval->GrandTotals = &GrandTotals;
    m_eval->SubTotals = &SubTotals;
    wireEvaluator();
    // An empty callback is turned into one that does nothing, and the evaluator gets the same one.
    SetTraceCallback({});
}

// The temporary tables go first, because dropping them still needs the work query GenQry and an
// open database. Only then are the queries closed.
TKorvexQuery::~TKorvexQuery()
{
    // A destructor that lets an exception out ends the program, so whatever the drop throws is
    // swallowed here.
    try {
        if (TDatabase::Find(DatabaseName))
            DropTempTables();
    } catch (...) {
        // The tables of a closed company go with its connection.
    }
    // The queries of this engine; an owner's data module keeps its other queries as they are.
    for (TQuery *q : std::as_const(m_fireQueries))
        q->Close();
    for (TQuery *q : std::as_const(m_resultSets))
        q->Close();
    for (const CopyTable &copy : m_copyTables)
        copy.Query->Close();
    // SetDataModule accepts null, and then there are no named work queries to close.
    if (!m_dm)
        return;
    // FindQuery is asked instead of GetWorkQuery because a name the module does not have is simply
    // passed over.
    for (const char *name : {"QueryMaster", "QuerySQL", "QueryParams", "QueryCols", "QuerySubTotals",
                             "QueryBalanceDef", "LoadViewDef", "QueryTempTable", "ExprSet", "GenQry", "TransDetails",
                             "updatequery", "LedgerQry"})
        if (TQuery *q = m_dm->FindQuery(QString::fromLatin1(name)))
            q->Close();
}

// Connects the evaluator's functions to this engine and to the store view. In designer mode the
// handlers that return a value leave v as the evaluator passed it, and those that act do nothing,
// so a preview touches no data. The refresh handler is the exception here: it is passed on in both
// modes.
void TKorvexQuery::wireEvaluator()
{
    TKorvexEVAL &e = *m_eval;
    e.OnFormatSqlResult = [this](const QString &a, const QString &b, QString &v) {
        if (!DesignerMode)
            v = FormatSqlResult(a, b);
    };
    e.OnGetTrnDet = [this](const QString &a, const QString &b, const QString &c, const QString &d, QString &v) {
        if (!DesignerMode)
            v = GetTrnDet(a, b, c, d);
    };
    e.OnRefreshView = [this](bool flag) { Refresh(flag); };
    e.OnFireSql = [this](const QString &a, const QString &b) {
        if (!DesignerMode)
            FireSql(a, b);
    };
    e.OnGetLedgerDetails = [this](const QString &refNo, const QString &chqNo, const QDate &refDate,
                                  const QDate &chqDate, const QString &bank, const QString &narration, double id,
                                  const QString &ledger, QString &v) {
        if (!DesignerMode)
            v = GetLedgerDetails(refNo, chqNo, refDate, chqDate, bank, narration, id, ledger);
    };
    e.OnConvertMTreeId = [this](const QString &a) {
        if (!DesignerMode)
            ConvertMTreeId(a);
    };
    e.OnSqlGet = [this](const QString &a, const QString &b, QString &v) {
        if (!DesignerMode)
            v = SqlGet(a, b);
    };
    e.OnBetween = [this](const QString &a, const QString &b, const QString &c, QString &v) {
        if (!DesignerMode)
            v = Between(a, b, c);
    };
    e.OnContaining = [this](const QString &a, const QString &b, QString &v) {
        if (!DesignerMode)
            v = Containing(a, b);
    };
    e.OnFindRecord = [this](const QString &a, const QString &b, const QString &c, QString &v) {
        if (!DesignerMode)
            v = FindRecord(a, b, c);
    };
    e.OnSetCellFont = [this](const QString &a, const QString &b) {
        if (!DesignerMode)
            SetCellFont(a, b);
    };
    e.OnPostToTable = [this](const QString &a, const QString &b) {
        if (!DesignerMode)
            PostToTable(a, b);
    };
    e.OnAddOption = [this](const QString &a) {
        if (!DesignerMode)
            m_storeIView->AddOption(a);
    };
    e.OnEditColumn = [this](const QString &a, const QString &b, const QString &c) {
        if (!DesignerMode)
            m_storeIView->EditColumn(a, b, c);
    };
    e.OnSplitRow = [this](const QString &a, const QString &b, const QString &c) {
        if (!DesignerMode)
            m_storeIView->SplitRow(a, b, c);
    };
    e.OnSetColumnValue = [this](const QString &a, const QString &b) {
        if (!DesignerMode)
            m_storeIView->SetColumnValue(a, b);
    };
    e.OnPostRecord = [this](const QString &a, double b) {
        if (!DesignerMode)
            m_storeIView->PostRecord(a, b);
    };
}

// Hands the store view everything it needs from the engine. It reads the rows of QueryCols, so
// load calls it only after the definition has been read.
void TKorvexQuery::bindStoreIView()
{
    TStoreIView &s = *m_storeIView;
    s.DataModule = m_dm;
    s.DatabaseName = DatabaseName;
    s.Database = Database;
    s.Grid = m_grid;
    s.Evaluator = m_eval.get();
    s.OnEvent = [this](const QString &name, const QString &argument) { FireEvent(name, argument); };
    // An owner that sets OnNextLevel takes over the opening of the next query completely;
    // NextLevel is only the fallback. The handler is looked up at the time of the call, so it may
    // be set after binding.
    s.OnOpenNextQuery = [this] {
        if (OnNextLevel)
            OnNextLevel();
        else
            NextLevel();
    };
    s.OnLoadRowVariables = [this](int row) { LoadRowVariables(row); };
    s.OnRefresh = [this] { Refresh(); };
    s.OnTrace = [this](const QString &line) { TraceStep(line); };
    s.ColumnNames.clear();
    s.ColumnTypes.clear();
    TQuery &cols = *GetWorkQuery(QStringLiteral("QueryCols"));
    for (cols.First(); !cols.Eof(); cols.Next())
        s.ColumnNames << cols.FieldByName(QStringLiteral("columnname")).AsString();
    // The cursor goes back to the first row because QueryCols is shared, also with the evaluator.
    cols.First();
    s.ColumnTypes = m_columnTypes.toLower();
    if (!MatchMode)
        s.ClearOptions();
}

// Decides anew whether the run is a match run, from the variable MatchQuery. The old match object
// is dropped first, so an ordinary run after a match run has none.
void TKorvexQuery::PrepareMatch()
{
    m_match.reset();
    MatchMode = !DesignerMode
                && m_eval->GetVariable(QStringLiteral("MatchQuery")).trimmed().toLower() == QLatin1String("true");
    if (!MatchMode)
        return;
    // The object is filled in a local pointer and stored at the end: if loading its definition
    // throws, m_match stays null instead of pointing to a half-loaded match.
    auto match = std::make_unique<TQueryMatch>();
    match->DataModule = m_dm;
    match->DatabaseName = DatabaseName;
    match->Database = Database;
    match->Grid = m_grid;
    match->ColumnIndex = [this](const QString &name) { return ColumnIndex(name); };
    match->LoadDefinition(m_eval->GetVariable(QStringLiteral("matchname")));
    // Needs m_columns to be filled already. Should two columns bear the validated name, the
    // decimals of the last one count.
    for (const TColData &c : m_columns)
        if (c.ColumnName.trimmed().compare(match->ValidateField, Qt::CaseInsensitive) == 0)
            match->AmountDecimals = c.Decimals;
    m_match = std::move(match);
}

// The module stays the caller's: only a plain pointer is kept, and it must outlive its use here.
// Null is accepted, after which GetWorkQuery throws.
void TKorvexQuery::SetDataModule(TKorvexQueryDM *dm)
{
    // The queries of the other module are no longer this engine's.
    m_dm = dm;
    m_fireQueries.clear();
    m_resultSets.clear();
    m_copyTables.clear();
    m_ledgerOpen = false;
}

// The single way to a named work query. The same name is used by several methods, so what one of
// them needs from GenQry, for instance, has to be copied out before another runs.
TQuery *TKorvexQuery::GetWorkQuery(const QString &name)
{
    if (!m_dm)
        throw Exception(QStringLiteral("DM or databasename not set"));
    return TQuery::GetQuery(name, DatabaseName, m_dm);
}

void TKorvexQuery::SetTraceCallback(std::function<void(const QString &)> callback)
{
    // m_trace is never left empty, because calling an empty std::function throws and TraceLine
    // calls it without a test.
    m_trace = callback ? std::move(callback) : [](const QString &) {};
    m_eval->SetTraceHook(m_trace);
}

// Callers ask this before they build a trace text; TraceLine itself does not check and writes
// whatever it is given.
bool TKorvexQuery::Tracing() const
{
    return !DesignerMode && TraceOn();
}

void TKorvexQuery::TraceLine(const QString &line) const
{
    m_trace(line);
}

// A database object set directly wins over the lookup by name. The returned reference is always to
// an existing object, since a failed lookup throws.
TDatabase &TKorvexQuery::Db() const
{
    TDatabase *db = Database ? Database : TDatabase::Find(DatabaseName);
    if (!db)
        throw EDatabaseError(QStringLiteral("DM or databasename not set"));
    return *db;
}

// Passes the new grid to each helper that keeps its own pointer to it: the store view, the match
// object if there is one, and the evaluator's grid view. A new helper that holds the grid must be
// added here, or it goes on using the old one.
void TKorvexQuery::SetGrid(ResultGrid *grid)
{
    if (grid == m_grid)
        return;
    m_grid = grid;
    // A weak pointer does not keep the grid alive, but it shows when the grid has gone, which the
    // plain pointer m_grid cannot.
    m_gridLifetime = grid ? grid->Lifetime() : std::weak_ptr<const void>();
    m_storeIView->Grid = grid;
    if (m_match)
        m_match->Grid = grid;
    m_gridView.SetGrid(grid);
    // Without a grid the evaluator gets null, not a view with nothing behind it.
    m_eval->ResultGrid = grid ? &m_gridView : nullptr;
    HookGridEvents();
}

// ---------------------------------------------------------------------------------------------------------------
// Loading

void TKorvexQuery::SetQueryName(const QString &name)
{
    // A null name means that nothing is loaded. The comparison respects case although the lookup
    // does not, so "Stock" after "stock" loads the same definition again.
    if (!m_queryName.isNull() && name == m_queryName)
        return;
    load(name, true);
}

void TKorvexQuery::LoadDesignDefinition(const QString &name)
{
    load(name, false);
}

// The order matters: loadDefinition opens the work queries that loadScripts, prepareTempTables and
// bindStoreIView read afterwards. With forRuns false the definition is loaded without scripts and
// temporary tables, and those of the query before are removed.
void TKorvexQuery::load(const QString &name, bool forRuns)
{
    if (!m_dm || DatabaseName.isEmpty())
        throw Exception(QStringLiteral("DM or databasename not set"));
    m_stock->OwnerComponent = m_dm;
    m_stock->DatabaseName = DatabaseName;
    m_stock->Reset(true);
    if (Tracing())
        TraceLine(QStringLiteral("# 1#Executing IView - ") + name);
    // The name is kept only once its definition loaded: a failed load leaves none, so the next call loads.
    m_queryName = QString();
    try {
        loadDefinition(name);
    } catch (...) {
        // Nothing of the previous definition stays active.
        m_queryMasterId = 0;
        // The list of temporary tables is not cleared with the rest: DropTempTables needs its
        // names to remove the tables at the next load or in the destructor.
        m_sqlRows.clear();
        m_columnNames.clear();
        m_columnTypes.clear();
        m_subtotalColumns.clear();
        m_scriptLines.clear();
        m_labels.clear();
        throw;
    }
    if (forRuns) {
        loadScripts();
        prepareTempTables();
    } else {
        m_scriptLines.clear();
        m_labels.clear();
        // The drop reads its names from m_tempTables, so it has to come before the list is
        // cleared.
        DropTempTables();
        m_tempTables.clear();
        m_selectedValuesTable.clear();
    }
    m_eval->QueryColumns = GetWorkQuery(QStringLiteral("QueryCols"));
    bindStoreIView();
    m_queryName = name;
}

void TKorvexQuery::loadDefinition(const QString &name)
{
    // This query is left open on purpose: Prepare and RunQuery read the factor and ReportTransid
    // from it later.
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    master.SetSQL(QStringLiteral("SELECT * FROM QUERYMASTER WHERE QUERYNAME = :Q"));
    // The name is lowered and trimmed for the lookup, so " Stock " asks for "stock".
    master.ParamByName(QStringLiteral("Q")).SetAsString(name.toLower().trimmed());
    master.Open();
    if (master.Eof()) {
        master.Close();
        throw EDatabaseError(QStringLiteral("Query not found"));
    }
    m_queryMasterId = master.FieldByName(QStringLiteral("QueryMasterid")).AsInteger();

    struct Detail
    {
        const char *Query;
        QString Sql;
    };
    // All of these stay open for later readers. The sort orders carry meaning: SQLORDER is the
    // order in which the SQLs run, and COLUMNNO sets the positions that ColumnIndex returns.
    const std::vector<Detail> details = {
        {"QuerySQL", QStringLiteral("SELECT * FROM  QUERYSQL WHERE QUERYMASTERID = :Q  ORDER BY SQLORDER")},
        {"QueryParams", QStringLiteral("SELECT * FROM QUERYPARAMS WHERE QUERYMASTERID = :Q  ORDER BY PARAMSORDER")},
        {"QueryCols", QStringLiteral("SELECT * FROM QUERYCOLS WHERE QUERYMASTERID = :Q ORDER BY COLUMNNO")},
        {"QuerySubTotals", QStringLiteral("SELECT * FROM QUERYSUBTOTALS WHERE QUERYMASTERID = :Q ORDER BY TOTALORDER ")},
        {"QueryBalanceDef", QStringLiteral("SELECT * FROM QUERYBALANCEDEF WHERE QUERYMASTERID = :Q  ORDER BY TOTALNO")},
        {"LoadViewDef", QStringLiteral("SELECT * FROM LOADVIEWDEF WHERE QUERYMASTERID = :Q")},
        {"QueryTempTable", QStringLiteral("SELECT * FROM QUERYTEMPTABLE WHERE QUERYMASTERID = :Q")},
        {"ExprSet", QStringLiteral("SELECT * FROM EXPRSET WHERE QUERYMASTERID = :Q")},
    };
    for (const Detail &d : details) {
        TQuery &q = *GetWorkQuery(QString::fromLatin1(d.Query));
        q.SetSQL(d.Sql);
        q.ParamByName(QStringLiteral("Q")).SetAsInteger(m_queryMasterId);
        q.Open();
    }
    // Filled only if the module has a query of this name; it is not created here.
    if (TQuery *params = m_dm->FindQuery(QStringLiteral("DQParams"))) {
        params->SetSQL(QStringLiteral("SELECT * FROM QUERYPARAMS WHERE QUERYMASTERID = ")
                       + QString::number(m_queryMasterId));
        params->Open();
    }
    // These may still hold rows of the query loaded before.
    for (const char *work : {"GenQry", "TransDetails", "updatequery"})
        GetWorkQuery(QString::fromLatin1(work))->Close();
    // Not every database needs to have this column. The answer is kept so that AddColumnData reads
    // the field only where it exists.
    m_hasComputePost = SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("QUERYCOLS"), QStringLiteral("ComputePost"));

    m_sqlRows.clear();
    TQuery &sqls = *GetWorkQuery(QStringLiteral("QuerySQL"));
    for (sqls.First(); !sqls.Eof(); sqls.Next()) {
        SqlRow row;
        row.Id = sqls.FieldByName(QStringLiteral("QuerySQLid")).AsInteger();
        row.Name = sqls.FieldByName(QStringLiteral("QueryName")).AsString();
        row.Text = sqls.FieldByName(QStringLiteral("SQLText")).AsString();
        row.Relation = sqls.FieldByName(QStringLiteral("RelationField")).AsString();
        row.ForParams = FlagSet(sqls.FieldByName(QStringLiteral("ForParams")).AsString());
        row.Util = FlagSet(sqls.FieldByName(QStringLiteral("UtilSQL")).AsString());
        row.Function = FlagSet(sqls.FieldByName(QStringLiteral("FunctionSQL")).AsString());
        m_sqlRows.push_back(row);
    }
    sqls.First();

    m_columnNames.clear();
    m_columnTypes.clear();
    TQuery &cols = *GetWorkQuery(QStringLiteral("QueryCols"));
    for (cols.First(); !cols.Eof(); cols.Next()) {
        m_columnNames << cols.FieldByName(QStringLiteral("columnname")).AsString().toLower();
        const QString type = cols.FieldByName(QStringLiteral("datatype")).AsString().trimmed().toUpper();
        // One letter for each column, at the same position as its name in m_columnNames. A blank
        // type becomes C so that the two stay in step: the types "n", "" and "Date" give "NCD".
        m_columnTypes += type.isEmpty() ? QChar(u'C') : type.front();
    }
    cols.First();

    // The existence test stands first because && stops there, so the field is not read from a
    // table without it.
    CaseSensitiveRelation =
        SchemaCatalogue::ColumnExists(DatabaseName, QStringLiteral("QUERYMASTER"), QStringLiteral("AbsCheck"))
        && IsYesFlag(master.FieldByName(QStringLiteral("AbsCheck")).AsString());

    // Must follow the filling of m_columnNames, which ColumnIndex searches. A total column that is
    // not among the names enters the list as -1.
    m_subtotalColumns.clear();
    TQuery &subtotals = *GetWorkQuery(QStringLiteral("QuerySubTotals"));
    for (subtotals.First(); !subtotals.Eof(); subtotals.Next())
        m_subtotalColumns << ColumnIndex(subtotals.FieldByName(QStringLiteral("TotalColumn")).AsString());
    subtotals.First();
}

// Positions count from 1: the third column gives 3, an unknown name gives -1, and 0 is never
// returned. Case and outer blanks of the given name do not matter; of two equal names the first is
// found.
int TKorvexQuery::ColumnIndex(const QString &name) const
{
    const QString lower = name.trimmed().toLower();
    const qsizetype i = m_columnNames.indexOf(lower);
    return i < 0 ? -1 : int(i) + 1;
}

// Works on the shared query GenQry, so the text is copied before the query is closed. An id
// without a row throws instead of giving an empty expression.
QString TKorvexQuery::GetExpression(qint64 exprId)
{
    TQuery &q = *GetWorkQuery(QStringLiteral("GenQry"));
    q.SetSQL(QStringLiteral("SELECT Expression FROM REPEXPR WHERE EXPRID = :E"));
    q.ParamByName(QStringLiteral("E")).SetAsInteger(exprId);
    q.Open();
    if (q.Eof()) {
        q.Close();
        throw Exception(QStringLiteral("Expression not found :") + QString::number(exprId));
    }
    const QString text = q.Fields(0).AsString();
    q.Close();
    return text;
}

// Turns the row on which QueryCols stands into a column; moving the cursor is the caller's task.
// One entry goes to m_columns and one to m_columnFonts, so both lists keep the same order and
// length.
void TKorvexQuery::AddColumnData()
{
    TQuery &q = *GetWorkQuery(QStringLiteral("QueryCols"));
    auto text = [&q](const char *field) { return q.FieldByName(QString::fromLatin1(field)).AsString(); };
    auto flag = [&text](const char *field) { return IsYesFlag(text(field)); };
    TColData c;
    c.ColumnName = text("columnname");
    c.DataType = text("datatype").trimmed().toLower();
    c.Width = int(q.FieldByName(QStringLiteral("width")).AsInteger());
    c.ColumnNo = int(q.FieldByName(QStringLiteral("columnno")).AsInteger());
    c.SqlNumber = q.FieldByName(QStringLiteral("QuerySqlId")).AsInteger();
    c.Decimals = int(q.FieldByName(QStringLiteral("decimals")).AsInteger());
    c.ColumnId = q.FieldByName(QStringLiteral("querycolsid")).AsInteger();
    c.RunningTotal = flag("runningtotal");
    // The text is read only if loadDefinition found the column ComputePost.
    c.ComputeLater = m_hasComputePost && flag("computepost");
    c.ZeroOff = flag("zerooff");
    c.ApplyFactor = flag("setfactor");
    c.NoRepeat = flag("norepeat");
    c.Hidden = flag("hidden");
    c.DisplayTotal = flag("displaytotal");
    c.ApplyComma = flag("applycomma");

    const QChar type = c.TypeLetter();
    // Each column gets thirteen variables. For a column "qty" these are qty, groupqty, totqty and
    // tot1qty to tot10qty, the last ten stored at the indexes 0 to 9.
    c.Variable = m_eval->RegisterVariable(c.ColumnName, type, QString());
    c.GroupVariable = m_eval->RegisterVariable(QStringLiteral("group") + c.ColumnName, type, QString());
    c.TotalVariable = m_eval->RegisterVariable(QStringLiteral("tot") + c.ColumnName, type, QString());
    for (int n = 1; n <= 10; ++n)
        c.LevelTotalVariables[n - 1] =
            m_eval->RegisterVariable(QStringLiteral("tot") + QString::number(n) + c.ColumnName, type, QString());
    // An id of 0 or below means that the column has no such expression; only a positive one is
    // looked up.
    const qint64 display = q.FieldByName(QStringLiteral("displayexprn")).AsInteger();
    const qint64 value = q.FieldByName(QStringLiteral("exprid")).AsInteger();
    if (display > 0)
        c.DisplayExpression = m_eval->Prepare(GetExpression(display));
    if (value > 0)
        c.ValueExpression = m_eval->Prepare(GetExpression(value));
    // Finds the result set by its object name, so BuildSQLList must have run. The position counts
    // from 1: with result sets Q12 and Q57, a column with SQL id 57 gets 2.
    if (c.SqlNumber > 0) {
        const QString setName = QStringLiteral("Q") + QString::number(c.SqlNumber);
        for (qsizetype i = 0; i < m_resultSets.size(); ++i)
            if (m_resultSets[i]->objectName().compare(setName, Qt::CaseInsensitive) == 0)
                c.ResultSet = int(i) + 1;
    }
    m_columns.push_back(c);

    TRCRecord font;
    font.ColumnNo = c.ColumnNo;
    font.Colour = text("Colour");
    font.FontName = text("FontName");
    font.FontSize = int(q.FieldByName(QStringLiteral("FontSize")).AsInteger());
    const QString fontName = text("FontName").trimmed();
    if (!fontName.isEmpty())
        font.Font.setFamily(fontName);
    const qint64 size = q.FieldByName(QStringLiteral("FontSize")).AsInteger();
    if (size > 0)
        font.Font.setPointSize(int(size));
    font.Font.setBold(flag("FONTBOLD"));
    font.Font.setItalic(flag("FONTITALIC"));
    font.Font.setUnderline(flag("FONTUNDERLINE"));
    font.Font.setStrikeOut(flag("FONTSTRIKEOUT"));
    // Black is set before the text is tried, so both an invalid colour and a thrown error leave it
    // in place.
    font.FontColor = Qt::black;
    try {
        const QColor colour = VclTextToColor(text("FontColor").trimmed());
        if (colour.isValid())
            font.FontColor = colour;
    } catch (const std::exception &) {
        // Not a colour text: the column keeps black.
    }
    m_columnFonts.push_back(font);
}

// ---------------------------------------------------------------------------------------------------------------
// Scripts and remembered values

void TKorvexQuery::loadScripts()
{
    // Joins the scripts of all ExprSet rows into one list of lines and notes where each label
    // line, one that starts with a brace, stands. FireEvent starts scripts by these line numbers.
    m_scriptLines.clear();
    m_labels.clear();
    try {
        TQuery &q = *GetWorkQuery(QStringLiteral("ExprSet"));
        for (q.First(); !q.Eof(); q.Next()) {
            const QStringList lines = q.FieldByName(QStringLiteral("expression")).AsString().split(u'\n');
            for (QString line : lines) {
                // Trimming also removes the carriage return that splitting at the line feed leaves
                // behind, which would otherwise be part of the label.
                line = line.trimmed();
                if (line.startsWith(u'{')) {
                    // Label lines are stored in lower case as well, not just used so as keys,
                    // because indexLabels later rebuilds the map from the stored lines.
                    line = line.toLower();
                    // When a label occurs twice, the first one counts.
                    if (!m_labels.contains(line))
                        m_labels.insert(line, int(m_scriptLines.size()));
                }
                m_scriptLines << line;
            }
        }
    } catch (const std::exception &) {
        // A script that cannot be read leaves the lines read so far.
    }
}

// Cuts the block from the start line up to the end line out of the script. The result holds the
// start line but not the end line, though both are removed. An unknown start returns an empty list
// and changes nothing; a missing end takes everything to the last line.
QStringList TKorvexQuery::TakeScriptBlock(const QString &start, const QString &end)
{
    auto at = [this](const QString &line, int from) {
        for (int i = from; i < int(m_scriptLines.size()); ++i)
            if (m_scriptLines[i].trimmed().compare(line, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int first = at(start, 0);
    if (first < 0)
        return {};
    const int last = at(end, first + 1);
    const int stop = last < 0 ? int(m_scriptLines.size()) : last;
    const QStringList block = m_scriptLines.mid(first, stop - first);
    m_scriptLines.remove(first, std::min(stop + 1, int(m_scriptLines.size())) - first);
    // The labels after the block moved up.
    indexLabels();
    return block;
}

// Has to run after each change to the lines, since the map holds line numbers. Lines are taken as
// they stand: loadScripts has trimmed them and lowered the labels, AppendScriptLines does neither.
void TKorvexQuery::indexLabels()
{
    m_labels.clear();
    for (int i = 0; i < int(m_scriptLines.size()); ++i)
        if (m_scriptLines[i].startsWith(u'{') && !m_labels.contains(m_scriptLines[i]))
            m_labels.insert(m_scriptLines[i], i);
}

// Returns the number of lines before the addition, which is what TruncateScriptLines needs to undo
// it: 5 lines added to 120 return 120. A label that already exists keeps its earlier place.
int TKorvexQuery::AppendScriptLines(const QStringList &lines)
{
    const int size = int(m_scriptLines.size());
    m_scriptLines << lines;
    indexLabels();
    return size;
}

// A size that is negative or not below the present count changes nothing, so a call can shorten
// the script but not lengthen it.
void TKorvexQuery::TruncateScriptLines(int size)
{
    if (size < 0 || size >= int(m_scriptLines.size()))
        return;
    m_scriptLines.resize(size);
    indexLabels();
}

// Runs the script of an event. An event without a label in the script is normal and passes
// silently.
void TKorvexQuery::FireEvent(const QString &name, const QString &argument)
{
    // Without a label line no event can run: nothing is composed.
    if (m_labels.isEmpty() || DesignerMode)
        return;
    const QString label = EventLabel(name, argument);
    const auto at = m_labels.constFind(label);
    if (at == m_labels.cend())
        return;
    // Asked once and kept, so that the saving and the resetting of the trace level stay a pair
    // even if tracing is switched while the script runs.
    const bool tracing = Tracing();
    if (tracing) {
        TraceLine(QStringLiteral("#savelevel#"));
        TraceLine(QStringLiteral("# 1#Executing ") + label);
    }
    m_eval->Script = &m_scriptLines;
    m_eval->RunScript(at.value() + 1);
    if (tracing)
        TraceLine(QStringLiteral("#resetlevel#"));
}

QString TKorvexQuery::RememberedValuesFile() const
{
    // The file is named after the id of the definition, so each query has its own: id 42 gives
    // Report/42.Txt below KorvexPath.
    return QDir(Current().KorvexPath).filePath(QStringLiteral("Report/") + QString::number(m_queryMasterId)
                                               + QStringLiteral(".Txt"));
}

void TKorvexQuery::LoadRememberedValues()
{
    // Cleared before the file is tried, so a query without a file starts with no values, not with
    // those of the query before.
    m_remembered.clear();
    // Created while reading already, so that SaveRememberedValues finds the folder later.
    QDir(Current().KorvexPath).mkpath(QStringLiteral("Report"));
    QFile f(RememberedValuesFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            m_remembered << line;
    }
}

void TKorvexQuery::SaveRememberedValues() const
{
    // With nothing to store, an existing file stays as it is.
    if (m_remembered.isEmpty())
        return;
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the former values readable.
    QSaveFile f(RememberedValuesFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Unable to write ") + RememberedValuesFile());
    QTextStream out(&f);
    for (const QString &line : m_remembered)
        out << line << '\n';
    // The stream keeps text in its own buffer; it has to reach the file before commit closes it.
    out.flush();
    if (!f.commit())
        throw Exception(QStringLiteral("Unable to write ") + RememberedValuesFile());
}

// Holds one line per name in the form name=value, with the name in lower case. A known name has
// its line replaced in place, a new one is added at the end.
void TKorvexQuery::StoreRememberedValue(const QString &name, const QString &value)
{
    const QString key = name.toLower();
    const QString line = key + u'=' + value;
    for (QString &l : m_remembered) {
        if (l.section(u'=', 0, 0) == key) {
            l = line;
            return;
        }
    }
    m_remembered << line;
}

QString TKorvexQuery::RememberedValue(const QString &name) const
{
    const QString key = name.toLower();
    for (const QString &l : m_remembered) {
        const qsizetype eq = l.indexOf(u'=');
        // The line is cut at the first equals sign, so a value may contain more of them:
        // "filter=a=b" returns "a=b" for "Filter".
        if (eq >= 0 && l.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Temporary tables

QString TKorvexQuery::checkedName(const QString &name) const
{
    // SubstituteTempTables puts the name into SQL text without quotes, so anything but a valid
    // identifier stops the load here.
    if (!SqlDialect::IsValidIdent(name))
        throw Exception(QStringLiteral("Invalid name: ") + name);
    return name;
}

// Draws a physical name for each temporary table of the definition but creates no table. Tables of
// the query before are dropped while their names are still in the list.
void TKorvexQuery::prepareTempTables()
{
    DropTempTables();
    m_tempTables.clear();
    m_selectedValuesTable.clear();
    TQuery &q = *GetWorkQuery(QStringLiteral("QueryTempTable"));
    // Each connection number has its own range of 10000: connection 37 draws from 370000 to
    // 379999, so STOCK may become STOCK371234. The 64-bit type keeps a large connection number
    // from overflowing.
    const qint64 base = qint64(Current().ConnectNo) * 10000;
    for (q.First(); !q.Eof(); q.Next()) {
        TTempTableRecord t;
        t.LogicalName = checkedName(q.FieldByName(QStringLiteral("TempTableName")).AsString().trimmed()).toUpper();
        // Another run on this or another workstation may hold a table of the name drawn: draw again.
        do
            t.PhysicalName = t.LogicalName + QString::number(base + Random(10000));
        while (SchemaCatalogue::TableExists(DatabaseName, t.PhysicalName));
        // The table of this name is also kept separately, so that it can be reached without a
        // search of the list.
        if (t.LogicalName == QLatin1String("SELECTEDVALUES"))
            m_selectedValuesTable = t.PhysicalName;
        m_tempTables << t;
    }
}

// Replaces the logical table names in a SQL text by the physical ones of this run. A letter
// directly before or after means that the name is part of a longer word: with STOCK drawn as
// STOCK371234, "from Stock, StockItems" becomes "from STOCK371234, STOCKItems".
QString TKorvexQuery::SubstituteTempTables(const QString &text) const
{
    QString result = text;
    for (const TTempTableRecord &t : m_tempTables) {
        // Searched without regard to case in the text itself: upper-casing could change its length.
        if (!result.contains(t.LogicalName, Qt::CaseInsensitive))
            continue;
        QString out;
        QString rest = result;
        for (;;) {
            const qsizetype at = rest.indexOf(t.LogicalName, 0, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype end = at + t.LogicalName.size();
            const bool letterBefore = at > 0 && IsAsciiLetter(rest[at - 1]);
            const bool letterAfter = end < rest.size() && IsAsciiLetter(rest[end]);
            out += rest.left(at) + (letterBefore || letterAfter ? t.LogicalName : t.PhysicalName);
            // The search goes on behind the replaced name. The physical name begins with the
            // logical one, so searching it again would never end.
            rest = rest.mid(end);
        }
        result = out + rest;
    }
    return result;
}

// Leaves the list itself as it is; callers that start anew clear it afterwards.
void TKorvexQuery::DropTempTables()
{
    if (m_tempTables.isEmpty() || !m_dm)
        return;
    TQuery &q = *GetWorkQuery(QStringLiteral("GenQry"));
    for (const TTempTableRecord &t : std::as_const(m_tempTables)) {
        // Names are drawn at load time, so a table may never have been created, for instance when
        // the query was loaded but not run.
        if (!SchemaCatalogue::TableExists(DatabaseName, t.PhysicalName))
            continue;
        try {
            q.Close();
            q.SetSQL(QStringLiteral("Drop Table ") + SqlDialect::quoteIdent(t.PhysicalName));
            q.ExecSQL();
        } catch (const std::exception &) {
            // A table that cannot be dropped now is left; its name is never drawn again while it exists.
        }
    }
    q.Close();
}

// ---------------------------------------------------------------------------------------------------------------
// The run

bool TKorvexQuery::RunQuery()
{
    // Started before Prepare, so the total includes the time spent on the parameters.
    QElapsedTimer run;
    run.start();
    m_eval->DatabaseName = DatabaseName;
    m_eval->OwnerComponent = m_dm;
    // The designer's previews write no trace lines, the evaluator's included.
    if (DesignerMode)
        m_eval->SetTraceHook([](const QString &) {});
    else
        m_eval->SetTraceHook(m_trace);
    const bool cancelled = Prepare();
    if (!cancelled) {
        TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
        // The sorted path needs both a ReportTransid and at least one subtotal; if either is
        // lacking, the plain path is taken.
        const bool sorted = !master.FieldByName(QStringLiteral("ReportTransid")).AsString().trimmed().isEmpty()
            && !m_subtotalColumns.isEmpty();
        if (sorted)
            executeSorted();
        else
            Execute();
    }
    if (Tracing())
        TraceLine(QStringLiteral("# 2#Total Time elapsed = ") + QString::number(run.elapsed()));
    // A cancelled run returns true as well. Failures reach the caller as exceptions.
    return true;
}

void TKorvexQuery::ClearGrid()
{
    // Typed values are forgotten even if there is no grid.
    m_storeIView->ForgetTypedValues();
    if (!m_grid)
        return;
    m_grid->ClearRows();
}

// -1 is also what ColumnIndex returns for an unknown name, so it stands for a column the query
// does not have.
void TKorvexQuery::ResetPosition()
{
    OutputRow = 0;
    FontColumn = NextQueryColumn = PageSkipColumn = TransidColumn = -1;
}

// Resets the state of the last run, then has the parameters handled and the columns built. Returns
// true if the run was cancelled, in which case RunQuery opens no result.
bool TKorvexQuery::Prepare()
{
    const int shownRows = ValueRowCount;
    ValueRowCount = 0;
    CurrentValues.clear();
    PreviousValues.clear();
    GrandTotals.clear();
    ResetPosition();
    FirstRow = true;
    TQuery &master = *GetWorkQuery(QStringLiteral("QueryMaster"));
    // A factor of 0 is replaced by 1, and so is that of a master query that is not open.
    const qint64 factor = master.Active() ? TextToInt(master.FieldByName(QStringLiteral("factor")).AsString()) : 0;
    Factor = factor == 0 ? 1 : int(factor);
    m_eval->RegisterVariable(QStringLiteral("factor"), u'n', QString::number(Factor));
    for (QStringList &level : SubTotals)
        level.clear();

    m_resultSets.clear();
    m_relations.clear();
    // These can be found before the columns are built because ColumnIndex searches the names read
    // with the definition.
    FontColumn = ColumnIndex(QStringLiteral("FontColumn"));
    NextQueryColumn = ColumnIndex(QStringLiteral("NextQuery"));
    PageSkipColumn = ColumnIndex(QStringLiteral("PageSkip"));
    TransidColumn = ColumnIndex(QStringLiteral("Transid"));
    // "TransDetails" is opened by the first gettrndet of a run.
    GetWorkQuery(QStringLiteral("TransDetails"))->Close();
    StartReport();
    if (Cancel) {
        // The parameters were not accepted: the result on the screen stays, and so does its count.
        ValueRowCount = shownRows;
        return Cancel;
    }
    // The grid is emptied when the new run starts, not before its parameters are asked.
    if (!NoGridGrowth)
        ClearGrid();
    return Cancel;
}

void TKorvexQuery::StartReport()
{
    // The result queries must exist, with their texts set, before the parameters are handled, and
    // the remembered values are read by then too.
    BuildSQLList();
    LoadRememberedValues();
    // An owner's handler replaces BindParameters entirely. Either way Cancel tells afterwards
    // whether the run goes on.
    if (OnParameters)
        OnParameters(*this);
    else
        BindParameters();
    if (Cancel)
        return;
    if (OnParametersAccepted)
        OnParametersAccepted();
    FireEvent(QStringLiteral("beforestartreport"));
    // Set back to 0 for each run, so no amounts of the run before are carried over.
    for (const char *name : {"DBRow", "Op_StockQty", "Op_StockValue", "Rec_StockQty", "Rec_StockValue",
                             "Iss_StockQty", "Iss_StockValue"})
        m_eval->RegisterVariable(QString::fromLatin1(name), u'n', QStringLiteral("0"));
    CreateColumns();
}

// Fills m_resultSets, m_relations and Activity with one entry for each result SQL, in the order of
// m_sqlRows. The three are read by the same index, and OpenResultSQLs counts on this order.
void TKorvexQuery::BuildSQLList()
{
    Activity.clear();
    m_relations.clear();
    m_resultSets.clear();
    bool relationMissing = false;
    for (const SqlRow &row : m_sqlRows) {
        if (!row.IsResult())
            continue;
        TQuery &q = *GetWorkQuery(QStringLiteral("Q") + QString::number(row.Id));
        m_resultSets << &q;
        q.Close();
        q.SetSQL(SubstituteTempTables(row.Text));
        m_relations << row.Relation;
        Activity += u'F';
        relationMissing = relationMissing || row.Relation.trimmed().isEmpty();
    }
    // Several result sets are joined by their relation fields. Only the designer refuses a blank
    // one here; a normal run goes on.
    if (DesignerMode && m_resultSets.size() > 1 && relationMissing)
        throw Exception(QStringLiteral("Relation Field is not Set"));
}

void TKorvexQuery::Execute()
{
    // An empty status or "t" lets the run go on. Any other text is itself the message: "Period
    // closed" stops the run with exactly these words.
    const QString proceed = m_eval->GetVariable(QStringLiteral("ProceedStatus"));
    if (!proceed.isEmpty() && proceed.toLower() != QLatin1String("t"))
        throw Exception(proceed);
    // Comes after Prepare because it takes the decimals from the columns built there.
    PrepareMatch();
    OpenResultSQLs();
    // Saved only after the SQLs have opened, so a run that fails there leaves the stored values of
    // the run before.
    SaveRememberedValues();
    FireEvent(QStringLiteral("beforeprintreport"));
    // Prepare has emptied the grid before; doing it again here makes FillGrid start without rows
    // that the beforeprintreport script may have added.
    if (!NoGridGrowth)
        ClearGrid();
    const bool tracing = Tracing();
    if (tracing)
        TraceLine(QStringLiteral("# 2#Copying result to grid"));
    QElapsedTimer fill;
    fill.start();
    FillGrid();
    if (tracing)
        TraceLine(QStringLiteral("# 2#Time elapsed = ") + QString::number(fill.elapsed()));
    afterExecute();
}

// Runs the utility and result SQLs in their defined order, so a utility SQL placed before a result
// SQL has done its work when that one opens. The counter next pairs each result row with the query
// BuildSQLList made for it.
void TKorvexQuery::OpenResultSQLs()
{
    int total = 0;
    qsizetype next = 0;
    for (const SqlRow &row : m_sqlRows) {
        if (row.Util) {
            RunUtilSQL(row.Id);
            continue;
        }
        if (!row.IsResult() || next >= m_resultSets.size())
            continue;
        TQuery &q = *m_resultSets[next++];
        q.Close();
        if (Tracing())
            TraceLine(QStringLiteral("# 2#Firing SQL ") + row.Name);
        QElapsedTimer open;
        open.start();
        // A blank text opens nothing; the failure of any other open reaches the owner as it is.
        if (!q.SQL().trimmed().isEmpty())
            q.Open();
        // A result SQL with a blank text was not opened above and therefore ends the run here.
        if (!q.Active())
            throw EDatabaseError(QStringLiteral("Invalid SQL : QuerySQLId") + q.objectName());
        if (Tracing())
            TraceLine(QStringLiteral("# 2#Time elapsed = ") + QString::number(open.elapsed()));
        total += q.RecordCount();
        q.First();
    }
    // Checked after the loop, so utility SQLs have already run when a query without a result SQL
    // is refused.
    if (m_resultSets.isEmpty())
        throw EDatabaseError(QStringLiteral("The IView has no result SQL"));
    if (OnRowsCounted)
        OnRowsCounted(total);
}

void TKorvexQuery::RunUtilSQL(qint64 querySqlId)
{
    // If an id occurred twice, the last row would be taken. The pointer leads into m_sqlRows and
    // holds only as long as that list is unchanged.
    const SqlRow *row = nullptr;
    for (const SqlRow &r : m_sqlRows)
        if (r.Id == querySqlId)
            row = &r;
    if (!row)
        throw Exception(QStringLiteral("Format SQL is not Found : ") + QString::number(querySqlId));
    TQuery &q = *GetWorkQuery(QStringLiteral("GenQry"));
    q.Close();
    q.SetDatabaseName(DatabaseName);
    q.SetSQL(SubstituteTempTables(row->Text));
    // The owner's binding comes first, then PrepareUtilSQL. Both stand outside the try block, so
    // an error in them stops the run, unlike one in the SQL itself.
    if (OnBindQuery)
        OnBindQuery(q);
    PrepareUtilSQL(q);
    // A failing utility SQL does not stop the run; its error goes to the trace.
    try {
        q.ExecSQL();
    } catch (const std::exception &e) {
        if (Tracing())
            TraceLine(QStringLiteral("# 2#") + QString::fromUtf8(e.what()));
    }
    q.Close();
}

void TKorvexQuery::NextRecord(TQuery &dataset)
{
    dataset.Next();
}
