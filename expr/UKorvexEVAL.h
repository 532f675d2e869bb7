#pragma once
// TKorvexEVAL, the evaluator of document screens, validations, headless documents and IView runs: TEVAL with the
// document function library. The functions read and change the open document, value stock, format amounts and
// drive the screen or the query window through hooks that the owner assigns.
//
// Two settings. Grid setting (the default): document values come from the screen's frames (SetFrames) and the
// cell hooks, IView values from ResultGrid and QueryColumns. Store setting (StoreMode): values come from the
// field records of the bound store (BindStore); frame names turn into frame numbers by their place in FrameNames.
//
// An Exception inside any function (a built-in, a document function or a hook) is traced and leaves that
// function's result empty; the evaluation goes on. The bindings are not owned.
#include "expr/DocServices.h"
#include "expr/UParse.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;
class TQuery;

// An open-file or save-file dialog as the entry window sets it up; shown through the Dialogs service.
struct TFileDialog
{
    QString Title;
    QString InitialDir;
    QString Filter;             // "Text|*.txt|All|*.*"
    QString FileName;           // the confirmed choice
};

class TKorvexEVAL : public TEVAL
{
public:
    using TText1 = std::function<void(const QString &A1)>;
    using TText2 = std::function<void(const QString &A1, const QString &A2)>;
    using TText3 = std::function<void(const QString &A1, const QString &A2, const QString &A3)>;
    using TValue2 = std::function<void(const QString &A1, const QString &A2, QString &Value)>;
    using TValue3 = std::function<void(const QString &A1, const QString &A2, const QString &A3, QString &Value)>;
    using TValue4 = std::function<void(const QString &A1, const QString &A2, const QString &A3, const QString &A4,
                                       QString &Value)>;

    // The runtime's evaluator, or the designer's reduced one: the designer's built-ins and the document functions
    // registered up to "SetTotalValue" except "GetMin", "CheckStock", "GetStockAge", "gettrndet" and
    // "setextsequence"; every argument "null" (any case) is empty, and an error inside a function leaves its
    // result empty without a trace line.
    explicit TKorvexEVAL(TVariant variant = TVariant::Runtime);
    ~TKorvexEVAL() override;

    void SetFrames(const QList<IGridFrame *> *frames) { Frames = frames; }
    void BindStore(IDocumentStore *store);

    QString CallFunction(const QString &Name, const TParamArray &Args, int Reserved) override;

    // Check-only mode, for the designer's checks of an expression: every function name of the runtime is known,
    // so a call is checked for its syntax, name and arguments, but only the functions that compute their value
    // from their arguments run. One that runs SQL, starts a program, changes the signed-in user's values, opens a
    // dialog, draws a record id or calls a host hook answers empty without acting.
    void SetCheckOnly(bool on);
    bool CheckOnly() const { return m_checkOnly; }

    // The first grid of Frames with a column of that name, else the current grid when it has one; else null.
    IGridFrame *FindGrid(const QString &name) const;
    // The function "GetId".
    double FnGetId(const QString &name, int row);
    // Values of field A2 over the rows of the work query A1 (run before by "firesql"), each followed by A3.
    void DefaultGetDelimitedStr(const QString &A1, const QString &A2, const QString &A3, QString &Value);

    // The screen's frames in frame-number order; a frame that is not a grid is null.
    const QList<IGridFrame *> *Frames = nullptr;
    TQuery *WorkQuery = nullptr;                // "__parserwork", fetched by "sqlregvar"
    IDocumentStore *Store = nullptr;
    IQueryResult *ResultGrid = nullptr;
    TQuery *QueryColumns = nullptr;             // QUERYCOLS rows: querycolsid, Columnname, columnno
    // The query "childof" runs; when none is assigned, one of the evaluator's own on the company database.
    TQuery *TreeQuery = nullptr;
    QStringList *GrandTotals = nullptr;         // one text per column
    QList<QStringList> *SubTotals = nullptr;    // sub-total lines by level from 1
    std::function<void(const QString &Name, double &Amount)> OnGetAdjustedAmount;
    TValue2 OnFormatSqlResult;
    bool StoreMode = false;
    IStockValuer *StockValuer = nullptr;

    std::function<void(const QString &Name, int Row, double &Id, QString &Value)> OnGetCell;
    std::function<void(const QString &Name, int Row, const QString &Value)> OnSetCell;
    TText3 OnSetProperty;
    TText1 OnAddRow;
    std::function<void(const QString &FrameName, int Row)> OnDeleteRow;
    TValue2 OnGetSqlValue;
    TText1 OnLoadPrintSql;
    std::function<void(const QString &A1, const QString &A3, const QDate &From, const QDate &To, const QString &A5,
                       const QString &A6, double Amount, const QString &A8, QString &Value)>
        OnGetLedgerDetails;
    TText1 OnConvertMTreeId;
    TText1 OnDeleteTempFile;
    std::function<bool(const QString &A1)> OnLoadTempFile;
    TText3 OnSetSequence;
    std::function<void()> OnResetActiveComp;

    QString FrameNames;                         // frame names separated by ",", in frame-number order

    TValue4 OnGetTrnDet;
    TValue3 OnBetween;
    TValue2 OnContaining;
    std::function<void(const QString &A1, int A2)> OnActivateField;
    TText2 OnSetCellFont;
    TText2 OnSortIView;
    TText1 OnFilter;
    TText1 OnGroupBy;
    TText1 OnHideColumn;
    TText1 OnUnhideColumn;
    TText1 OnAddOption;
    TText3 OnEditColumn;
    TText3 OnSplitRow;
    std::function<void(const QString &A1, double A2)> OnPostRecord;
    TText2 OnSetColumnValue;
    std::function<void(const QString &A1, int A2, int A3, int A4, int A5, const QString &A6)> OnOpenTransform;
    std::function<void(bool Flag)> OnRefreshView;
    TText2 OnPrintToWord;
    std::function<void(int A1, const QString &A2)> OnAllowFrameChange;
    TText2 OnAllowFieldChange;
    TText2 OnPostToTable;
    TText1 OnExecuteOption;
    std::function<bool(double A1)> OnLoadData;
    TText1 OnRefreshField;
    std::function<void(int A1)> OnRefreshFrame;
    TText2 OnEnableButton;
    std::function<void(int A1)> OnInitGrid;
    TText1 OnExternalSave;
    TText2 OnPlaceForm;

    QString DatabaseName;
    QObject *OwnerComponent = nullptr;
    TFileDialog *OpenDialog = nullptr;
    TFileDialog *SaveDialog = nullptr;

    // The function table of the library: name as registered, result type and implementation.
    using TDocFunction = QString (TKorvexEVAL::*)(const TParamArray &);
    struct TDocFunctionEntry
    {
        const char *Name;
        char ResultType;
        TFunctionReach Reach;
        TDocFunction Run;
    };

private:
    bool m_checkOnly = false;
    bool m_allNamesKnown = false;
    static const TDocFunctionEntry *FindDocFunction(const QString &name);
    static bool InDesignerLibrary(const TDocFunctionEntry &entry);
    static const std::vector<TDocFunctionEntry> &DocFunctions();

    // Settings and look-ups shared by the functions
    IDocumentStore &BoundStore() const;                     // throws without a store
    bool InStore() const { return StoreMode; }
    TFieldRec *StoreRecord(const QString &name, int row) const;
    int StoreRowCount(const QString &name) const;
    int FrameNumber(const QString &frameName) const;        // position in FrameNames, 0 when not listed
    QString CellText(const QString &name, int row, double *id = nullptr);   // through OnGetCell
    IQueryResult &RequireResultGrid() const;
    TQuery &RequireQueryColumns() const;
    int ColumnNumber(const QString &name);                  // "GetColNo"
    EvalNumbers::Decimal SumRows(const TParamArray &a, int lastRow);
    int ExtremeRow(const QString &column, bool largest);
    double OpeningBalanceRead(const QString &field);

    // Document values and grid columns
    QString FnGetCost(const TParamArray &a);
    QString FnTotal(const TParamArray &a);
    QString FnSum(const TParamArray &a);
    QString FnSumTill(const TParamArray &a);
    QString FnGetMax(const TParamArray &a);
    QString FnGetMin(const TParamArray &a);
    QString FnGetValue(const TParamArray &a);
    QString FnGetIdText(const TParamArray &a);
    QString FnGetRow(const TParamArray &a);
    QString FnGetRowCount(const TParamArray &a);
    QString FnCell(const TParamArray &a);
    QString FnGetOld(const TParamArray &a);
    QString FnGetOldId(const TParamArray &a);
    QString FnFieldChanged(const TParamArray &a);
    QString FnGetSubTotal(const TParamArray &a);
    QString FnGetStrFromSub(const TParamArray &a);
    QString FnGetRoundOff(const TParamArray &a);
    QString FnSetGroupId(const TParamArray &a);

    // Document changes and screen actions
    QString FnSetValue(const TParamArray &a);
    QString FnAddRow(const TParamArray &a);
    QString FnDeleteRow(const TParamArray &a);
    QString FnSetProperty(const TParamArray &a);
    QString FnSetSequence(const TParamArray &a);
    QString FnSetExtSequence(const TParamArray &a);
    QString FnResetActiveComp(const TParamArray &a);
    QString FnActivateField(const TParamArray &a);
    QString FnAllowFrameChange(const TParamArray &a);
    QString FnAllowFieldChange(const TParamArray &a);
    QString FnRefreshField(const TParamArray &a);
    QString FnRefreshFrame(const TParamArray &a);
    QString FnInitGrid(const TParamArray &a);
    QString FnEnableButton(const TParamArray &a);
    QString FnExecuteOption(const TParamArray &a);
    QString FnLoadData(const TParamArray &a);
    QString FnExternalSave(const TParamArray &a);
    QString FnPlaceForm(const TParamArray &a);
    QString FnDeleteTempFile(const TParamArray &a);
    QString FnLoadTempFile(const TParamArray &a);
    QString FnGetSqlValue(const TParamArray &a);
    QString FnSqlRegVar(const TParamArray &a);
    QString FnSetSystemVar(const TParamArray &a);
    QString FnOpenDialog(const TParamArray &a);
    QString FnSaveDialog(const TParamArray &a);
    QString FnXRun(const TParamArray &a);
    QString FnComputePost(const TParamArray &a);

    // Stock
    QString FnGetCostRate(const TParamArray &a);
    QString FnGetStockValue(const TParamArray &a);
    QString FnGetClosingStock(const TParamArray &a);
    QString FnCheckStock(const TParamArray &a);
    QString FnGetStockAge(const TParamArray &a);
    QString FnGetAdjustedAmount(const TParamArray &a);

    // IView results
    QString FnGetColNo(const TParamArray &a);
    QString FnGetCell(const TParamArray &a);
    QString FnGetRCell(const TParamArray &a);
    QString FnSetTotalValue(const TParamArray &a);
    QString FnFormatSqlResult(const TParamArray &a);
    QString FnGetTrnDet(const TParamArray &a);
    QString FnGetLedgerDetails(const TParamArray &a);
    QString FnBetween(const TParamArray &a);
    QString FnContaining(const TParamArray &a);
    QString FnSortIView(const TParamArray &a);
    QString FnSetCellFont(const TParamArray &a);
    QString FnPrintToWord(const TParamArray &a);
    QString FnPostToTable(const TParamArray &a);
    QString FnSetColumnValue(const TParamArray &a);
    QString FnFilter(const TParamArray &a);
    QString FnGroupBy(const TParamArray &a);
    QString FnHideColumn(const TParamArray &a);
    QString FnUnhideColumn(const TParamArray &a);
    QString FnAddOption(const TParamArray &a);
    QString FnConvertMTreeId(const TParamArray &a);
    QString FnEditColumn(const TParamArray &a);
    QString FnSplitRow(const TParamArray &a);
    QString FnPostRecord(const TParamArray &a);
    QString FnOpenTransform(const TParamArray &a);
    QString FnRefreshView(const TParamArray &a);
    QString FnLoadPrintSql(const TParamArray &a);
    QString FnChildOf(const TParamArray &a);

    // Text, numbers and lists
    QString FnTrimVal(const TParamArray &a);
    QString FnGetInteger(const TParamArray &a);
    QString FnGetLength(const TParamArray &a);
    QString FnGetMod(const TParamArray &a);
    QString FnMakeTreeId(const TParamArray &a);
    QString FnIncludes(const TParamArray &a);
    QString FnExcludes(const TParamArray &a);
    QString FnFindAndReplace(const TParamArray &a);
    QString FnPad(const TParamArray &a);
    QString FnLeftPad(const TParamArray &a);
    QString FnFormatAmount(const TParamArray &a);
    QString FnFormatAccAmount(const TParamArray &a);
    QString FnAcTreeOpBal(const TParamArray &a);
    QString FnValidateOpBal(const TParamArray &a);

    TQuery *m_treeQuery = nullptr;              // the evaluator's own query of "childof"
};
