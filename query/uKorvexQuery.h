#pragma once
// TKorvexQuery, the IView engine. One engine belongs to one owner (a result window, a parameter run, a form report,
// a document's fill grid) for the owner's life. SetQueryName loads an IView's definition by name from the design
// tables; RunQuery runs it: the SQL list, the parameters (through the owner's hook), the script events, the
// utility SQLs and the result data sets, then the fill of the result grid. The engine owns its evaluator, its
// value stock, its column records and, unless the owner gives it one, its data module with every named query it
// makes; it answers the evaluator functions of IView scripts and column expressions that reach SQL, the result
// rows and the grid (firesql, sqlget, findrecord, formatsqlresult, gettrndet, getledgerdetails, convertmtreeid,
// between, containing, setcellfont, posttotable).
//
// Failures are exceptions (Exception, EDatabaseError) with the engine's message; RunQuery answers true.
//
// Per-run temporary tables: each QUERYTEMPTABLE name gets a physical name of this workstation, the name followed by
// connection number x 10000 + a random number below 10000 (drawn again while the company holds such a table); every
// SQL text the engine runs has the logical names replaced. The tables go when another IView is loaded and when the
// engine is destroyed.
//
// Designer mode (the IView designer's previews): no trace lines, no script events, none of the evaluator
// functions above, and "Relation Field is not Set" when several result SQLs are merged and one has no relation
// field. Its other differences (opening-balance tags, font-letter colours, no drill-down, match mode, row copies
// or look-up return) fall in the fill and the grid events, which read the same switch.
//
// Names from scripts and design rows that become table or column names (convertmtreeid, CopyTableName and its
// "_ID" keys, temporary tables) must be plain identifiers, else "Invalid name: " + name; values are bound.
#include "expr/EvalNumbers.h"
#include "expr/UKorvexEVAL.h"
#include "platform/TextMeasurer.h"
#include "query/ResultGrid.h"
#include "query/ResultGridQueryResult.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IDocumentFields;
class TDatabase;
class TKorvexQueryDM;
class TQuery;
class TQueryMatch;
class TStoreIView;
class TValueStock;

// The engine's record of one result column (one QUERYCOLS row), in definition order.
struct TColData
{
    QString ColumnName;          // as stored
    QString DataType;            // lower-cased; the first letter is the evaluator type
    int DisplayExpression = -1;  // prepared expression of displayexprn, -1 none
    int Width = 0;
    int ColumnNo = 0;
    int ValueExpression = -1;    // prepared expression of exprid, -1 none
    qint64 SqlNumber = 0;        // QUERYCOLS.QuerySqlId; 0 or less: none
    int Decimals = 0;
    qint64 ColumnId = 0;         // querycolsid
    int ResultSet = -1;          // 1-based position of "Q" + SqlNumber among the result data sets, -1 none
    int Variable = -1;           // the evaluator variable of the column's value
    int GroupVariable = -1;      // "group" + name
    int TotalVariable = -1;      // "tot" + name
    std::array<int, 10> LevelTotalVariables{}; // "tot" + n + name, n = 1 .. 10
    bool RunningTotal = false;
    bool ComputeLater = false;   // computepost (off when QUERYCOLS has no such column)
    bool ZeroOff = false;
    bool ApplyFactor = false;
    bool NoRepeat = false;
    bool Hidden = false;
    bool DisplayTotal = false;
    bool ApplyComma = false;
    int Field = -1;              // the field of the column in its result set, resolved once per fill

    // "n", "c" or "d" ("c" for an empty type).
    QChar TypeLetter() const { return DataType.isEmpty() ? u'c' : DataType.front(); }
};

// The font of one result column (one QUERYCOLS row).
struct TRCRecord
{
    int ColumnNo = 0;
    QString Colour;              // QUERYCOLS.Colour as stored
    QString FontName;            // as stored (empty: the grid's font)
    int FontSize = 0;            // as stored (0 or less: the grid's size)
    QFont Font;                  // FontName, FontSize and the four style flags
    QColor FontColor;            // FontColor; black when empty or not a colour
};

// A font text that setcellfont gave one cell.
struct TCellFont
{
    int Col = 0;                 // grid column
    int Row = 0;                 // grid row
    QString FontText;
};

// A temporary table of the IView: its logical name and its name in this run.
struct TTempTableRecord
{
    QString LogicalName;         // QUERYTEMPTABLE.TempTableName upper-cased
    QString PhysicalName;
};

class TKorvexQuery
{
public:
    TKorvexQuery();
    virtual ~TKorvexQuery();
    TKorvexQuery(const TKorvexQuery &) = delete;
    TKorvexQuery &operator=(const TKorvexQuery &) = delete;

    // ---- Configuration by the owner, before SetQueryName
    QString DatabaseName;
    TDatabase *Database = nullptr;           // the connection of the transactions; found by name when unset
    // The owner's data module in place of the engine's own (not owned; null leaves the engine without one).
    void SetDataModule(TKorvexQueryDM *dm);
    TKorvexQueryDM *DataModule() const { return m_dm; }
    // The query of that component name in the data module, made on DatabaseName when missing.
    TQuery *GetWorkQuery(const QString &name);

    // ---- Hooks (an unset hook is skipped)
    std::function<void(TKorvexQuery &)> OnParameters;          // StartReport, instead of BindParameters
    std::function<void()> OnParametersAccepted;                // StartReport, before "beforestartreport"
    std::function<void(TQuery &)> OnBindQuery;                  // before every SQL from QUERYSQL or a script runs
    std::function<void()> OnCaptureRowValues;                   // level change: the row's values for the next IView
    std::function<void(int ask)> OnSetAskForParameters;         // level change: whether the form asks again
    std::function<void()> OnNextLevel;                          // drill-down forward
    std::function<void()> OnPriorLevel;                         // drill-down back
    std::function<void()> OnOpenDocument;                       // double click with OnDoubleClick 3
    std::function<void(int rows)> OnRowsCounted;                // end of OpenResultSQLs
    std::function<void()> OnClose;                              // after a look-up selection
    // Runs the work with the window's updates locked (Refresh); unset runs it directly.
    std::function<void(const std::function<void()> &work)> OnLockUpdates;
    // The trace lines of the engine and of its evaluator; the default ignores them.
    void SetTraceCallback(std::function<void(const QString &)> callback);
    // A trace line of the engine's owner (its parameter form), written while the engine traces.
    void TraceStep(const QString &line) const
    {
        if (Tracing())
            TraceLine(line);
    }
    // The random source of the temporary-table names: a number from 0 to bound - 1.
    std::function<int(int bound)> Random;

    // ---- Switches
    bool WrapMode = true;          // texts and "~" headings spread over several grid rows
    bool NoGridGrowth = false;     // rows are counted, the grid is not enlarged
    bool NoRows = false;           // the fill stops after its preparation
    bool SelectMode = false;       // look-up use
    bool CaseSensitiveRelation = false; // QUERYMASTER.AbsCheck
    bool Cancel = false;           // set by the parameter hook when the user cancels
    bool DesignerMode = false;     // the IView designer's previews (see above)
    bool MatchMode = false;
    // The in-grid actions of the scripts, bound at every definition load; the matching object of a run in match
    // mode (none otherwise), made anew by every run.
    TStoreIView &StoreIView() const { return *m_storeIView; }
    TQueryMatch *Match() const { return m_match.get(); }
    // Match mode when the variable "MatchQuery" is "true": a new matching object on the definition of "matchname".
    void PrepareMatch();
    // The result window's row filter (an expression; a row passes when it answers "t"); it takes precedence
    // over the IView's own filter expression. A restricted filter (one a user typed) may call no function that
    // runs SQL or changes data. A filter the evaluator cannot run fails the fill with the evaluator's message.
    QString FilterText;
    bool FilterRestricted = false;
    // The grid's font: the wrap writer and the longest texts measure in it (a column's font name and size, when
    // set, replace its family and size).
    QFont GridFont;

    // ---- The definition
    const QString &QueryName() const { return m_queryName; }
    qint64 QueryMasterId() const { return m_queryMasterId; }
    // The definition sets: "QueryMaster", "QuerySQL", "QueryParams", "QueryCols", "QuerySubTotals",
    // "QueryBalanceDef", "LoadViewDef", "QueryTempTable", "ExprSet" (open once a definition is loaded).
    TQuery *DefinitionQuery(const QString &name) { return GetWorkQuery(name); }
    // Grid column of a result column (any case): 1-based position in the column list, -1 when none.
    int ColumnIndex(const QString &name) const;
    const QStringList &ColumnNames() const { return m_columnNames; }   // lower-cased, definition order
    const QString &ColumnTypes() const { return m_columnTypes; }       // one upper-case letter per column
    const QList<int> &SubtotalColumns() const { return m_subtotalColumns; }
    // REPEXPR.Expression of that id; "Expression not found :" + id when there is none.
    QString GetExpression(qint64 exprId);
    TKorvexEVAL &Evaluator() { return *m_eval; }
    TValueStock &ValueStock() { return *m_stock; }

    // ---- Columns
    // The column record of the current QUERYCOLS row: its variables registered (empty values of its type) with
    // their indices kept, its expressions prepared; also its column font.
    void AddColumnData();
    const std::vector<TColData> &Columns() const { return m_columns; }
    const std::vector<TRCRecord> &ColumnFonts() const { return m_columnFonts; }
    const QList<TCellFont> &CellFonts() const { return m_cellFonts; }

    // ---- Scripts and remembered values
    const QStringList &ScriptLines() const { return m_scriptLines; }
    // Cuts the block from its start line through its end line (both compared trimmed, in any case) out of the
    // script and answers its lines from the start line up to the line before the end; none without the block.
    QStringList TakeScriptBlock(const QString &start, const QString &end);
    // Lines joining the script for one run (a document type's print lines), their labels indexed after the IView's
    // own; answers the script's size before them, which TruncateScriptLines takes to remove them again.
    int AppendScriptLines(const QStringList &lines);
    void TruncateScriptLines(int size);
    // Runs the block of "{name}" or "{name argument}" when the IView's script has that label line.
    void FireEvent(const QString &name, const QString &argument = QString());
    QString RememberedValue(const QString &name) const;
    void StoreRememberedValue(const QString &name, const QString &value);
    const QStringList &RememberedValues() const { return m_remembered; }
    // "Report/<QUERYMASTERID>.Txt" under the installation root.
    QString RememberedValuesFile() const;
    void LoadRememberedValues();
    void SaveRememberedValues() const;

    // ---- Temporary tables
    const QList<TTempTableRecord> &TempTables() const { return m_tempTables; }
    const QString &SelectedValuesTable() const { return m_selectedValuesTable; }
    // The text with every logical temporary-table name that stands as a word of its own replaced by its physical
    // name; occurrences inside longer words (a letter before or after) stay, upper-cased.
    QString SubstituteTempTables(const QString &text) const;
    void DropTempTables();

    // ---- The run
    const QList<TQuery *> &ResultSets() const { return m_resultSets; }
    const QStringList &Relations() const { return m_relations; }
    QString Activity;              // one letter per result data set
    void RunUtilSQL(qint64 querySqlId);

    // ---- Run state read by the fill, the totals and the evaluator
    QStringList CurrentValues, PreviousValues, GrandTotals;     // one text per column
    QList<QStringList> SubTotals;                               // one accumulator list per QUERYSUBTOTALS row
    int OutputRow = 0;
    int ValueRowCount = 0;
    bool FirstRow = true;
    bool FirstRun = true;
    // Navigation: the owner's lists of levels and of remembered grid positions (not owned), the current level,
    // the kind of the current query ("query" or "treequery") and whether this level was reached by drilling down.
    QStringList *LevelHistory = nullptr;
    QStringList *GridPositions = nullptr;
    int LevelIndex = 0;
    QString QueryKind = QStringLiteral("query");
    bool DrilledDown = false;
    int Factor = 1;
    int FontColumn = -1, NextQueryColumn = -1, PageSkipColumn = -1, TransidColumn = -1;
    int FirstVisibleColumn = 0;      // ColumnNo of the first column that is not hidden
    bool GroupMode = false;
    bool EndOfData = false;
    bool GroupBreak = false;         // a subtotal level broke on the current row
    int RecordCounter = 0;
    int LastValueRow = 0;
    QString GroupValue, NextGroupValue;
    QStringList LongestTexts;        // per column: the longest cell text seen (padded in wrap mode)
    const QStringList &Alignments() const { return m_alignments; }
    // The expanded QUERYMASTER headings (for the owner's heading labels), page footers and query footers.
    std::array<QString, 3> Headings, PageFooters, QueryFooters;
    // Null once the grid given to SetGrid is destroyed: the engine does not own it.
    ResultGrid *Grid() const { return m_gridLifetime.expired() ? nullptr : m_grid; }

    // ---- Grid events and levels (the result window's view calls them)
    // The document a look-up returns its row to (select mode); not owned.
    IDocumentFields *SelectionTarget = nullptr;
    bool TreeWindow = false;         // the window was opened for a tree query: Escape goes back from its first level
    bool FromDrillDown() const { return DrilledDown; }
    // The grid's key-down: Enter, Escape, Ctrl+Z / Alt+Z; answers whether the engine took the key.
    virtual bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // A click in the grid (the current cell is the clicked one).
    virtual void GridClick() {}
    // Whether the grid draws its focused cell as selected.
    bool FocusedCellSelected = true;
    // "field=column,..." of the current value row into the document's fields.
    void ReturnSelection(const QString &assignments);
    void NextLevel();
    void PriorLevel();
    void PushLevel(bool forward);
    void OpenLevel(const QString &name, bool keep);
    // The widths of the IView's visible columns written back from the grid.
    void SaveColumnWidths(qint64 queryMasterId);
    // The result sets run again with the parameters of the last run and the grid filled, the current cell kept.
    void Refresh(bool flag = false);
    // The grid filled again from the first records of the open result sets (the filter applied anew); no SQL runs.
    void Refill();
    void LoadRowVariables(int row);
    QString CurrentTransId() const;
    void Rerun();

    // ---- Filling (the number and caption routines are also used by the grid's sort and group)
    // Cut (never rounded) to the decimals and digit-grouped with apply comma; a text that is no number stays.
    static QString FormatNumber(const QString &text, int decimals, bool applyComma);
    // The text with its first "{name}" part expanded (again while a "{...}" part is left); kind is
    // "columncaption", "headercaption", "footercaption" or "querycaption".
    QString ExpandCaption(const QString &kind, const QString &text);
    // The tag codes of a font-column text: "bi" gives "[b][i]", "ubt" "[u][bt]", "cb" "[cb]".
    static QString FontLettersToTags(const QString &text);
    // Writes the text over as many rows from row as the column width needs; answers the rows used.
    // fittedWidth, when given, takes the width of a text that went into its cell as it is.
    int WriteWrapped(const QString &text, int row, bool useDisplay, int width, int column, qreal *fittedWidth = nullptr);
    void ResetValues();

    // ---- Evaluator functions (each also reachable from the evaluator)
    void FireSql(const QString &name, const QString &sql);
    QString SqlGet(const QString &name, const QString &field);
    QString FindRecord(const QString &name, const QString &field, const QString &value);
    QString FormatSqlResult(const QString &sqlId, const QString &format);
    QString GetTrnDet(const QString &sqlId, const QString &keyField, const QString &keyValue, const QString &format);
    QString GetLedgerDetails(const QString &refNo, const QString &chequeNo, const QDate &refDate,
                             const QDate &chequeDate, const QString &bank, const QString &narration,
                             double transId, const QString &ledgerName);
    void ConvertMTreeId(const QString &table);
    QString Between(const QString &variable, const QString &low, const QString &high);
    QString Containing(const QString &variable, const QString &text);
    void SetCellFont(const QString &column, const QString &fontText);
    void PostToTable(const QString &table, const QString &keyColumns);
    // Row copies: the copy queries of the tables of a comma list, and one grid row copied into them (only a row
    // whose tag holds "[v]"). The copies of one call share one transaction, or the caller's open one.
    void PrepareCopyTables(const QString &tables);
    void CopyRowToTables(const QString &tables, int row);

    // ---- Virtual operations, in slot order. The grid-event slots do nothing in this class.
    virtual void OpenResultSQLs();
    virtual void BindParameters() {}
    virtual void PrepareGroup();
    virtual void SetQueryName(const QString &name);
    virtual void BreakGroup(int level);
    virtual void SetGrid(ResultGrid *grid);
    virtual void GridDblClick();
    virtual void EvaluateRow();
    virtual void BuildSQLList();
    virtual void ResetPosition();
    virtual void CreateColumns();
    virtual void StartReport();
    virtual void PrintSubtotalFooter(int levelIndex);
    virtual void PrintSubtotalHeading();
    virtual void PrintGrandTotal();
    virtual void PrintGroupHeadings();
    virtual void CloseGroups(int level);
    virtual void CheckGroupBreak();
    virtual void PrintClosingBalance(int level);
    virtual void PrintOpeningBalance(int level);
    virtual void InitTotals();
    virtual void PrintBalanceCaption(bool closing, int captionColumn, int level);
    virtual void DisplayRow();
    virtual void NextRecord(TQuery &dataset);
    virtual bool RunQuery();
    virtual bool Prepare();
    virtual void ProcessRows();
    virtual void HookGridEvents() {}
    virtual void Execute();
    virtual void PrepareUtilSQL(TQuery & /*query*/) {}
    virtual void FillGrid();
    // The blank line after the footers of a level with LineSpace set: a grid row.
    virtual void LevelLineSpace();

protected:
    // Group mode: called once the columns of each record of a merged row are prepared (their variables hold the
    // record's values); a true GroupEndsHere ends the merged row after that record.
    virtual void GroupRecordRead() {}
    virtual bool GroupEndsHere() const { return false; }
    // A trace line, composed only while the trace is on (never in designer mode).
    bool Tracing() const;
    void TraceLine(const QString &line) const;
    TDatabase &Db() const;
    void ClearGrid();
    // The IView designer's load: the definition read again even under the same name, the stock valuation
    // prepared, the evaluator given the QUERYCOLS data set; no event-script lines and no per-run temporary tables.
    void LoadDesignDefinition(const QString &name);

    // Fill steps for an engine with a fill of its own.
    // Values and totals reset without subtotal levels, groups or line spaces; fields resolved, first records read.
    void BeginFlatRows();
    // The accepted row written: a new output row, the totals, the cells, the row kept as the previous one.
    void WriteFlatRow();
    bool rowPasses();
    void advanceRecords();
    using Number = EvalNumbers::Decimal;
    // The text of the column's field; for read, an amount also gives its number (and wasRead is set). With
    // textLater, a number read from the row gives no text: textLater is set and the text is NumberText(*read).
    QString fieldText(const TColData &c, Number *read = nullptr, bool *wasRead = nullptr, bool *textLater = nullptr);
    // read, when given, is set to the number the text reads as.
    QString evaluatedNumber(const TColData &c, const TEvalResult &result, Number *read = nullptr) const;
    void setCurrent(int i, const QString &text);
    // Writes the texts of current and previous values that were left to their numbers.
    void syncValueTexts();

private:
    // The IView print writer replaces the grid output by markup and works on the fill state below.
    friend class TInformationView;
    // Refresh and Refill: the grid cleared and filled, the current cell kept; reopen runs the result SQLs again.
    void fillAgain(bool reopen);
    struct SqlRow
    {
        qint64 Id = 0;
        QString Name;
        QString Text;
        QString Relation;
        bool ForParams = false, Util = false, Function = false;
        bool IsResult() const { return !ForParams && !Util && !Function; }
    };
    struct CopyTable
    {
        QString Table;
        TQuery *Query = nullptr;
        QStringList Keys;
    };

    // One QUERYSUBTOTALS row, in TOTALORDER.
    struct SubtotalLevel
    {
        QString TotalColumn;
        int Column = -1;           // grid column of the total column
        int Order = 0;             // TOTALORDER
        int CaptionColumn = 1;
        QString HeadingCaption, FooterCaption, OpCaption, ClCaption;
        bool PrintBalance = false, LineSpace = false, LineSeparator = false, PageSkip = false;
    };
    // A group heading of the first row: a grid row with its caption (the print writer writes a markup row).
    virtual void WriteGroupHeading(const SubtotalLevel &l, const QString &caption);
    // The balance x of column i (value is its evaluated text) written into the grid's balance row: answers the
    // text ("0" for an empty cell) and sets what a running total adds (the number the cell's text reads as).
    virtual QString WriteBalanceCell(int i, const QString &value, const Number &x, Number &runningPart);
    // One QUERYBALANCEDEF row, in TOTALNO, with its prepared expressions.
    struct BalanceRow
    {
        int TotalNo = 0;
        qint64 ColumnId = 0;
        int Opening = -1, Closing = -1;
    };
    struct LaterCell
    {
        int Column = 0;            // index in the column list
        int Row = 0;
        int Expression = -1;
    };
    // Fill steps
    void beginRows();
    void resolveFields();
    void startRecords();
    void mergeRelatedRows();
    bool mergedRowLeft() const;
    void newOutputRow();
    void setDbRow();              // "DBRow" is RecordCounter
    void keepPreviousValues();    // PreviousValues = CurrentValues
    void ensureRow(int row);
    void accumulateTotals();
    void detectGroupBreaks();
    void accumulateSubtotals();
    void restartRunningTotals();
    // The row taken: group headings and breaks, the totals unless the first pass of the sorted mode took them, a
    // new output row, the cells, the subtotals and the row kept as the previous one.
    void writeValueRow(bool addToTotals = true);
    // The records read on to the next passing row, its group breaks written and its subtotals taken; gridRows adds
    // a grid row for it and keeps it as the previous row, else the grand totals take it. False at the end of data.
    bool takeNextRow(bool gridRows);
    // The record (or in group mode the merged row) evaluated: whether it passes the filter.
    bool evaluateRecord();
    // At the end of data: the current values emptied and the groups left open closed.
    void closeLastGroups();
    void afterFill();
    void afterExecute();
    int columnOfNo(int columnNo) const;
    // Asked for every cell: the font found before is answered here, without a call.
    const TextMeasurer::Font &columnMeasure(int column)
    {
        if (m_columnMeasures.size() == m_columns.size()) [[likely]]
            if (const TextMeasurer::Font *font = m_columnMeasures[size_t(column - 1)]) [[likely]]
                return *font;
        return findColumnMeasure(column);
    }
    const TextMeasurer::Font &findColumnMeasure(int column);
    void markPageSkips();
    void applyFontColumn();
    void expandHeadingsAndFooters();
    void computeLaterCells();
    void executeSorted();
    void resetNumbers();
    // A total's number, read again from its text when something wrote the text since (asked for on every row).
    Number &grandNumber(int i)
    {
        if (GrandTotals.at(i).constData() == m_grandWritten[size_t(i)].constData()) [[likely]]
            return m_grandNumbers[size_t(i)];
        return rereadGrand(i);
    }
    Number &levelNumber(int k, int i)
    {
        if (SubTotals.at(k).at(i).constData() == m_levelWritten[size_t(k)][size_t(i)].constData()) [[likely]]
            return m_levelNumbers[size_t(k)][size_t(i)];
        return rereadLevel(k, i);
    }
    Number &rereadGrand(int i);
    Number &rereadLevel(int k, int i);
    // The total's text is to be written from its number.
    void writeGrand(int i) { m_grandStale[size_t(i)] = 1; }
    void writeLevel(int k, int i) { m_levelStale[size_t(k)][size_t(i)] = 1; }
    void clearLevel(int k, int i);
    // Writes the texts of the totals whose numbers changed since their texts were last written.
    void syncTotalTexts();
    void setCurrent(int i, const Number &value);
    QString formatTotal(const TColData &c, const Number &value);
    void clearedValue(QStringList &list, int i);
    void setColumnVariables(const QStringList &values);
    // setColumnVariables of the previous (or current) values, a number whose text is not written yet given to
    // the evaluator as its number: the text is written only when something reads it.
    void setValueVariables(bool previous);
    const TColData *columnById(qint64 id) const;
    // One balance evaluated and written into its column's cell of the balance row: answers the column's index,
    // with the value, its text and what a running total of the column adds.
    int writeBalance(qint64 columnId, int expression, Number &value, QString &text, Number &runningPart);
    // The caption with its "{...}" parts expanded.
    QString levelCaption(const QString &kind, const QString &caption);
    // The footer caption of a level after the "beforeprintst" event; empty when no footer is written.
    QString footerCaption(int levelIndex);
    // The opening or closing balance caption of the level at the cursor.
    QString balanceCaption(bool closing);
    // The grand total row is written: the IView asks for it, the "beforeprintgt" event ran, "displaytotal" is on.
    bool grandTotalWanted();
    // The caption cell and tags of a group heading in the grid's current output row.
    void writeHeadingCell(const SubtotalLevel &l, const QString &caption);
    // GridFont with the column's font name and size, and with withStyle its bold, italic, underline and strike-out.
    QFont measureFont(int column, bool withStyle = true) const;

    void loadDefinition(const QString &name);
    void load(const QString &name, bool forRuns);
    void loadScripts();
    void prepareTempTables();
    void wireEvaluator();
    void bindStoreIView();
    const SqlRow *findSqlRow(const QString &idOrName) const;
    TQuery &openFunctionSql(TQuery &q, const QString &idOrName);
    QString expandFormat(TQuery &q, const QString &part) const;
    QString checkedName(const QString &name) const;
    CopyTable *copyTable(const QString &table);

    std::unique_ptr<TKorvexQueryDM> m_ownDM;
    TKorvexQueryDM *m_dm = nullptr;
    std::unique_ptr<TKorvexEVAL> m_eval;
    std::unique_ptr<TValueStock> m_stock;
    std::unique_ptr<TStoreIView> m_storeIView;
    std::unique_ptr<TQueryMatch> m_match;
    ResultGridQueryResult m_gridView;
    ResultGrid *m_grid = nullptr;
    std::weak_ptr<const void> m_gridLifetime;
    std::function<void(const QString &)> m_trace;

    QString m_queryName;
    qint64 m_queryMasterId = 0;
    bool m_hasComputePost = false;
    std::vector<SqlRow> m_sqlRows;
    QStringList m_columnNames;
    QString m_columnTypes;
    QList<int> m_subtotalColumns;
    std::vector<TColData> m_columns;
    std::vector<TRCRecord> m_columnFonts;
    QList<TCellFont> m_cellFonts;

    QStringList m_scriptLines;
    QHash<QString, int> m_labels;  // label line -> its first line index
    void indexLabels();
    QStringList m_remembered;

    QList<TTempTableRecord> m_tempTables;
    QString m_selectedValuesTable;

    QList<TQuery *> m_resultSets;
    QStringList m_relations;

    QHash<QString, TQuery *> m_fireQueries;   // firesql's queries by upper-cased name
    QString m_ledgerName;
    bool m_ledgerOpen = false;
    std::vector<CopyTable> m_copyTables;

    // Fill state
    QStringList m_alignments;
    std::vector<SubtotalLevel> m_levels;
    std::vector<BalanceRow> m_balances;
    int m_levelCursor = 0;            // the subtotal level the headings and balances are written for
    std::vector<int> m_runningTotalColumns;
    int m_rowFilter = -1;
    std::vector<LaterCell> m_laterCells;
    // The numbers behind the texts of the current values, the grand totals and the subtotal accumulators.
    std::vector<Number> m_currentNumbers, m_grandNumbers;
    std::vector<std::vector<Number>> m_levelNumbers;
    // The texts last written into GrandTotals and SubTotals: a text that differs was set by settotalvalue and is
    // read back as the number to go on from.
    std::vector<QString> m_grandWritten;
    std::vector<std::vector<QString>> m_levelWritten;
    // Totals whose text is behind their number: the texts are written when something reads them, not per row.
    std::vector<char> m_grandStale;
    std::vector<std::vector<char>> m_levelStale;
    // A number column's value read or computed on a row keeps its text in CurrentValues unwritten: the number is
    // the value and the text (its general text, PendingGeneral, or with the column's decimals, PendingFixed) is
    // written when read. keepPreviousValues passes the number on to PreviousValues the same way.
    enum PendingText : quint8 { NoPending = 0, PendingGeneral = 1, PendingFixed = 2 };
    std::vector<quint8> m_currentPending, m_previousPending;
    std::vector<Number> m_previousNumbers;
    QString pendingText(quint8 kind, const Number &n, int column) const;
    const QString &currentText(int i);
    const QString &previousText(int i);
    Number previousNumber(int i) const;
    bool m_lineSpace = false;
    std::vector<QString> m_lastKeys;   // per result set: the relation key of its previous record
    QString m_copyTableNames;
    std::unique_ptr<TextMeasurer> m_measurer;
    std::vector<const TextMeasurer::Font *> m_columnMeasures; // per column: its font, found at its first use
    int m_dbRowVariable = -1;         // the evaluator's "DBRow", once registered
    QStringList m_sortKey;            // the sorted mode's key: the subtotal columns in TOTALORDER
};
