/*
 * Gives the expression evaluator its document functions. One table ties each name to a result
 * type, a reach and a member function; the constructor registers the names, and CallFunction is
 * the single way from a name to its member. The functions read and change either the bound
 * document store or the grids on screen, as InStore decides, and hand screen actions to On...
 * handlers. BindStore has to come before functions that need the store. Failures inside a function
 * end in CallFunction, except a refused function, which reaches the caller.
 */
#include "expr/UKorvexEVAL.h"

#include "expr/BuiltinFunctions.h"

#include "expr/DocFunctionsInternal.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace {
// Shared by all evaluators of the process and only pointed to, never deleted here. FindGrid falls
// back to it, so it has to be reset before the grid it names goes away.
IGridFrame *g_currentGrid = nullptr;
}

IGridFrame *CurrentGrid()
{
    return g_currentGrid;
}

// Null is a valid argument and means that there is no current grid; FindGrid tests for it.
void SetCurrentGrid(IGridFrame *grid)
{
    g_currentGrid = grid;
}

using namespace DocFunctions;

// ---------------------------------------------------------------------------------------------------------------
// Creation, bindings, dispatch

const std::vector<TKorvexEVAL::TDocFunctionEntry> &TKorvexEVAL::DocFunctions()
{
    // The order of the entries counts: InDesignerLibrary compares an entry's place with that of
    // "SetTotalValue", so moving an entry across it changes whether the designer knows the
    // function. Pointers to the entries are kept in static variables, so the table must not change
    // once it is built.
    static const std::vector<TDocFunctionEntry> table = {
        {"GetCost", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetCost},
        {"Total", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnTotal},
        {"Sum", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnSum},
        {"SumTill", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnSumTill},
        {"GetMax", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetMax},
        {"GetMin", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetMin},
        {"GetValue", 'c', TFunctionReach::Pure, &TKorvexEVAL::FnGetValue},
        {"GetId", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetIdText},
        {"GetRow", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetRow},
        {"GetRowCount", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetRowCount},
        {"cell", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnCell},
        {"getold", 's', TFunctionReach::Pure, &TKorvexEVAL::FnGetOld},
        {"getoldid", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetOldId},
        {"FieldChanged", 's', TFunctionReach::Pure, &TKorvexEVAL::FnFieldChanged},
        {"getsubtotal", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetSubTotal},
        {"getstrfromsub", 's', TFunctionReach::Pure, &TKorvexEVAL::FnGetStrFromSub},
        {"getroundoff", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetRoundOff},
        {"SetGroupid", 'n', TFunctionReach::Outside, &TKorvexEVAL::FnSetGroupId},

        {"setvalue", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetValue},
        {"addrow", 's', TFunctionReach::Outside, &TKorvexEVAL::FnAddRow},
        {"deleterow", 's', TFunctionReach::Outside, &TKorvexEVAL::FnDeleteRow},
        {"setproperty", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetProperty},
        {"setsequence", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetSequence},
        {"setextsequence", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetExtSequence},
        {"resetactivecomp", 's', TFunctionReach::Outside, &TKorvexEVAL::FnResetActiveComp},
        {"activatefield", 's', TFunctionReach::Outside, &TKorvexEVAL::FnActivateField},
        {"allowframechange", 's', TFunctionReach::Outside, &TKorvexEVAL::FnAllowFrameChange},
        {"allowfieldchange", 's', TFunctionReach::Outside, &TKorvexEVAL::FnAllowFieldChange},
        {"refreshfield", 's', TFunctionReach::Outside, &TKorvexEVAL::FnRefreshField},
        {"refreshframe", 's', TFunctionReach::Outside, &TKorvexEVAL::FnRefreshFrame},
        {"initgrid", 's', TFunctionReach::Outside, &TKorvexEVAL::FnInitGrid},
        {"enablebutton", 's', TFunctionReach::Outside, &TKorvexEVAL::FnEnableButton},
        {"executeoption", 's', TFunctionReach::Outside, &TKorvexEVAL::FnExecuteOption},
        {"loaddata", 's', TFunctionReach::Outside, &TKorvexEVAL::FnLoadData},
        {"externalsave", 's', TFunctionReach::Outside, &TKorvexEVAL::FnExternalSave},
        {"placeform", 's', TFunctionReach::Outside, &TKorvexEVAL::FnPlaceForm},
        {"deletetempfile", 's', TFunctionReach::Outside, &TKorvexEVAL::FnDeleteTempFile},
        {"loadtempfile", 's', TFunctionReach::Outside, &TKorvexEVAL::FnLoadTempFile},
        {"getsqlvalue", 's', TFunctionReach::Outside, &TKorvexEVAL::FnGetSqlValue},
        {"sqlregvar", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSqlRegVar},
        {"setsystemvar", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetSystemVar},
        {"opendialog", 's', TFunctionReach::Outside, &TKorvexEVAL::FnOpenDialog},
        {"savedialog", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSaveDialog},
        {"xrun", 's', TFunctionReach::Outside, &TKorvexEVAL::FnXRun},
        {"ComputePost", 's', TFunctionReach::Pure, &TKorvexEVAL::FnComputePost},

        {"GetCostRate", 'n', TFunctionReach::Outside, &TKorvexEVAL::FnGetCostRate},
        {"GetStockValue", 'n', TFunctionReach::Outside, &TKorvexEVAL::FnGetStockValue},
        {"GetClosingStock", 'n', TFunctionReach::Outside, &TKorvexEVAL::FnGetClosingStock},
        {"CheckStock", 'c', TFunctionReach::Outside, &TKorvexEVAL::FnCheckStock},
        {"GetStockAge", 'c', TFunctionReach::Outside, &TKorvexEVAL::FnGetStockAge},
        {"GetAdjustedAmount", 'n', TFunctionReach::Outside, &TKorvexEVAL::FnGetAdjustedAmount},

        {"GetColNo", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetColNo},
        {"GetCell", 'c', TFunctionReach::Pure, &TKorvexEVAL::FnGetCell},
        {"GetRCell", 's', TFunctionReach::Pure, &TKorvexEVAL::FnGetRCell},
        {"SetTotalValue", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetTotalValue},
        {"FormatSQLResult", 's', TFunctionReach::Outside, &TKorvexEVAL::FnFormatSqlResult},
        {"gettrndet", 's', TFunctionReach::Outside, &TKorvexEVAL::FnGetTrnDet},
        {"getledgerdetails", 's', TFunctionReach::Outside, &TKorvexEVAL::FnGetLedgerDetails},
        {"between", 's', TFunctionReach::Pure, &TKorvexEVAL::FnBetween},
        {"containing", 's', TFunctionReach::Pure, &TKorvexEVAL::FnContaining},
        {"sortiview", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSortIView},
        {"setcellfont", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetCellFont},
        {"printtoword", 's', TFunctionReach::Outside, &TKorvexEVAL::FnPrintToWord},
        {"posttotable", 's', TFunctionReach::Outside, &TKorvexEVAL::FnPostToTable},
        {"setcolumnvalue", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSetColumnValue},
        {"filter", 's', TFunctionReach::Outside, &TKorvexEVAL::FnFilter},
        {"groupby", 's', TFunctionReach::Outside, &TKorvexEVAL::FnGroupBy},
        {"hidecolumn", 's', TFunctionReach::Outside, &TKorvexEVAL::FnHideColumn},
        {"unhidecolumn", 's', TFunctionReach::Outside, &TKorvexEVAL::FnUnhideColumn},
        {"addoption", 's', TFunctionReach::Outside, &TKorvexEVAL::FnAddOption},
        {"convertmtreeid", 's', TFunctionReach::Outside, &TKorvexEVAL::FnConvertMTreeId},
        {"editcolumn", 's', TFunctionReach::Outside, &TKorvexEVAL::FnEditColumn},
        {"splitrow", 's', TFunctionReach::Outside, &TKorvexEVAL::FnSplitRow},
        {"postrecord", 's', TFunctionReach::Outside, &TKorvexEVAL::FnPostRecord},
        {"opentransform", 's', TFunctionReach::Outside, &TKorvexEVAL::FnOpenTransform},
        {"refreshview", 's', TFunctionReach::Outside, &TKorvexEVAL::FnRefreshView},
        {"loadprintsql", 's', TFunctionReach::Outside, &TKorvexEVAL::FnLoadPrintSql},
        {"childof", 's', TFunctionReach::Outside, &TKorvexEVAL::FnChildOf},

        {"TrimVal", 's', TFunctionReach::Pure, &TKorvexEVAL::FnTrimVal},
        {"Getinteger", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetInteger},
        {"GetLength", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetLength},
        {"GetMod", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnGetMod},
        {"Maketreeid", 's', TFunctionReach::Pure, &TKorvexEVAL::FnMakeTreeId},
        {"includes", 's', TFunctionReach::Pure, &TKorvexEVAL::FnIncludes},
        {"excludes", 's', TFunctionReach::Pure, &TKorvexEVAL::FnExcludes},
        {"findandreplace", 's', TFunctionReach::Pure, &TKorvexEVAL::FnFindAndReplace},
        {"pad", 's', TFunctionReach::Pure, &TKorvexEVAL::FnPad},
        {"leftpad", 's', TFunctionReach::Pure, &TKorvexEVAL::FnLeftPad},
        {"formatamount", 's', TFunctionReach::Pure, &TKorvexEVAL::FnFormatAmount},
        {"formataccamount", 's', TFunctionReach::Pure, &TKorvexEVAL::FnFormatAccAmount},
        {"actreeopbal", 'n', TFunctionReach::Pure, &TKorvexEVAL::FnAcTreeOpBal},
        {"validateopbal", 's', TFunctionReach::Outside, &TKorvexEVAL::FnValidateOpBal},
    };
    return table;
}

// Answers the table entry for a name in any case, or null when the name is not a document
// function, for instance one that only the base evaluator knows.
const TKorvexEVAL::TDocFunctionEntry *TKorvexEVAL::FindDocFunction(const QString &name)
{
    // Built once, at the first call. The keys ignore case and emplace keeps the entry already
    // there, so of two table names that differ only in case the later one would never be found.
    static const auto byName = [] {
        std::unordered_map<QString, const TDocFunctionEntry *, CaseFoldHash, CaseFoldEqual> map;
        for (const TDocFunctionEntry &f : DocFunctions())
            map.emplace(QString::fromLatin1(f.Name), &f);
        return map;
    }();
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

// Decides by name first, then by place in the table. "Getinteger" stands behind "SetTotalValue"
// but is in the list of additions, so it belongs; "pad" stands behind it and is in no list, so it
// does not; "GetMin" stands before it but is left out by name. The entry must be the one in the
// table, not a copy, because its address is compared. The names in the lists must be spelled
// exactly as in the table, as qstrcmp minds the case.
bool TKorvexEVAL::InDesignerLibrary(const TDocFunctionEntry &entry)
{
    static const auto last = [] {
        const auto &table = DocFunctions();
        for (size_t i = 0; i < table.size(); ++i)
            if (qstrcmp(table[i].Name, "SetTotalValue") == 0)
                return &table[i];
        // Without a "SetTotalValue" entry the last entry becomes the limit, and then only the
        // names left out below are unknown to the designer.
        return &table.back();
    }();
    // Four functions of the catalogue compute in the designer as at run time; "FormatSQLResult" and "childof"
    // are known there but answer empty, having no result grid and no tree query.
    for (const char *added : {"FormatSQLResult", "childof", "Getinteger", "includes", "excludes", "findandreplace"})
        if (qstrcmp(entry.Name, added) == 0)
            return true;
    // Comparing addresses is the same as comparing positions here, since a vector keeps its
    // entries in one block.
    if (&entry > last)
        return false;
    for (const char *left : {"GetMin", "CheckStock", "GetStockAge", "gettrndet", "setextsequence"})
        if (qstrcmp(entry.Name, left) == 0)
            return false;
    return true;
}

TKorvexEVAL::TKorvexEVAL(TVariant variant)
    : TEVAL(variant)
{
    // Registered with empty values, so that an expression can name them before anything has filled
    // them in.
    for (const char *name : {"Op_StockQty", "Op_StockValue", "Rec_stockqty", "Rec_StockValue", "Iss_StockQty",
                             "Iss_StockValue", "ActiveRow", "ActiveCol"})
        RegisterVariable(QString::fromLatin1(name), u'n', QString());
    // A runtime evaluator knows every entry from the start. A designer evaluator gets its own part
    // of the table now and the rest when SetCheckOnly is first switched on.
    for (const TDocFunctionEntry &f : DocFunctions())
        if (variant == TVariant::Runtime || InDesignerLibrary(f))
            RegisterFunction(QString::fromLatin1(f.Name), QChar(f.ResultType));
    // The default handler, which stays in place until another one is assigned. It captures this
    // evaluator, so it must not be called once the object is gone.
    OnGetDelimitedStr = [this](const QString &A1, const QString &A2, const QString &A3, QString &Value) {
        DefaultGetDelimitedStr(A1, A2, A3, Value);
    };
}

TKorvexEVAL::~TKorvexEVAL()
{
    // Deleting null does nothing, so an evaluator without a tree query needs no test. The store,
    // the frames and WorkQuery are not deleted here.
    delete m_treeQuery;
}

// Owner and database name are taken from the store at this moment and always change together with
// it, because named queries are looked up by both. Binding null unbinds: both are cleared, and
// BoundStore throws from then on.
void TKorvexEVAL::BindStore(IDocumentStore *store)
{
    Store = store;
    OwnerComponent = store ? store->OwnerComponent() : nullptr;
    DatabaseName = store ? store->DatabaseName() : QString();
}

namespace {

// Whether a function only computes its value from its arguments: the designer's built-ins but "Gen_id", which
// draws a record id, and the four document functions that work on their arguments alone.
bool ComputesOnly(const QString &name)
{
    if (FindBuiltinFunction(name, TEVAL::TVariant::Designer))
        return name.compare(u"Gen_id", Qt::CaseInsensitive) != 0;
    for (const char *pure : {"Getinteger", "includes", "excludes", "findandreplace"})
        if (name.compare(QLatin1String(pure), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// While checking, CallFunction answers empty for a function that does more than compute, so an
// expression can be tried without touching data or screen. A designer evaluator must know the
// runtime names as well, or an expression that uses them could not be checked.
void TKorvexEVAL::SetCheckOnly(bool on)
{
    m_checkOnly = on;
    // The names are added once and stay registered after checking is switched off. CallFunction
    // still does not run the added document functions then, because it asks InDesignerLibrary
    // itself.
    if (!on || m_allNamesKnown)
        return;
    m_allNamesKnown = true;
    // The constructor has already registered the whole table for a runtime evaluator.
    if (Variant() == TVariant::Runtime)
        return;
    for (const TBuiltinFunction &f : BuiltinFunctions())
        if (!f.InDesigner)
            RegisterFunction(f.Name.toString(), QChar(f.ResultType));
    for (const TDocFunctionEntry &f : DocFunctions())
        if (!InDesignerLibrary(f))
            RegisterFunction(QString::fromLatin1(f.Name), QChar(f.ResultType));
}

// Clears the arguments that stand for empty, asks the base evaluator and then, for a name in the
// table, lets the document function's answer replace the base's. The checks for check-only and
// restricted use come before both, so a function held back by them has no effect at all.
QString TKorvexEVAL::CallFunction(const QString &Name, const TParamArray &Args, int Reserved)
{
    if (m_checkOnly && !ComputesOnly(Name))
        return {};
    const bool designer = Variant() == TVariant::Designer;
    const auto empty = [&](const QString &arg) {
        // The designer takes the word null in any case as empty, while a runtime evaluator takes
        // only the exact marker text. A runtime argument "null" therefore reaches the function
        // unchanged.
        return designer ? arg.compare(u"null", Qt::CaseInsensitive) == 0 : arg == EmptyMarker();
    };
    // The arguments are copied only when one of them stands for an empty value.
    TParamArray cleared;
    const bool copy = std::any_of(Args.begin(), Args.end(), empty);
    if (copy) {
        cleared = Args;
        for (QString &arg : cleared)
            if (empty(arg))
                arg.clear();
    }
    const TParamArray &args = copy ? cleared : Args;
    const TDocFunctionEntry *f = FindDocFunction(Name);
    // Only table entries marked Outside are refused. A name that just the base evaluator knows has
    // no entry, so it passes this test.
    if (Restricted && f && f->Reach == TFunctionReach::Outside)
        throw ERestrictedFunction(Name);
    QString result;
    try {
        // Both look-ups ignore the case of the name.
        result = TEVAL::CallFunction(Name, args, Reserved);
        const bool unanswered = designer && f
                                && (qstrcmp(f->Name, "FormatSQLResult") == 0 || qstrcmp(f->Name, "childof") == 0);
        // When the member function throws, the assignment does not happen and result keeps what
        // the base evaluator answered.
        if (f && (!designer || InDesignerLibrary(*f)) && !unanswered)
            result = (this->*(f->Run))(args);
    } catch (const ERestrictedFunction &) {
        // Has to stand before the general handler, so that a refusal raised by a nested call is
        // not swallowed there.
        throw;
    } catch (const Exception &e) {
        // Other errors stop here and the expression goes on with the result so far. An example is
        // the "Document store is not assigned" error of BoundStore: the caller sees no error, and
        // only a runtime evaluator with tracing on records the message.
        if (!designer && TraceOn()) {
            TraceLine(QStringLiteral("#savelevel#"));
            TraceLine(QStringLiteral("# 1#") + e.Message());
            TraceLine(QStringLiteral("#resetlevel#"));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Shared look-ups

IDocumentStore &TKorvexEVAL::BoundStore() const
{
    // Throws instead of answering null, so callers can use the reference without a test. Functions
    // that have a plain answer for a missing store test Store themselves first.
    if (!Store)
        throw Exception(QStringLiteral("Document store is not assigned"));
    return *Store;
}

// Answers null when the field has no record in that row, which the row loops use as their end
// mark. The pointer leads to the store's own record, so writing through it changes the document,
// as FnSetValue does. Throws without a store.
TFieldRec *TKorvexEVAL::StoreRecord(const QString &name, int row) const
{
    IDocumentStore &store = BoundStore();
    const int index = store.IndexOfField(name, row);
    return index < 0 ? nullptr : &store.FieldAt(index);
}

// Counts from row 1 up to the first row without the field, so a gap ends the count: records in
// rows 1, 2 and 4 give 2.
int TKorvexEVAL::StoreRowCount(const QString &name) const
{
    int rows = 0;
    while (StoreRecord(name, rows + 1))
        ++rows;
    return rows;
}

// The number is the place in the comma-separated FrameNames, counted from 1; case and surrounding
// blanks do not matter. With "Header, Lines" the name "lines" gives 2. A name that is not in the
// list gives 0.
int TKorvexEVAL::FrameNumber(const QString &frameName) const
{
    const QStringList names = FrameNames.split(u',');
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).trimmed().compare(frameName.trimmed(), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// Reads a cell through the OnGetCell handler, which fills in the text and the id together. Without
// a handler the text is empty and the id 0. Callers that do not need the id leave the pointer
// null.
QString TKorvexEVAL::CellText(const QString &name, int row, double *id)
{
    QString value;
    double cellId = 0;
    if (OnGetCell)
        OnGetCell(name, row, cellId, value);
    if (id)
        *id = cellId;
    return value;
}

// The first frame in list order that has the column wins, and the current grid is asked only when
// none has it. A grid answered here has the column, so callers need not test FindColumn again for
// the same name. Null when no grid has it.
IGridFrame *TKorvexEVAL::FindGrid(const QString &name) const
{
    if (Frames)
        for (IGridFrame *frame : *Frames)
            if (frame && frame->FindColumn(name) >= 0)
                return frame;
    IGridFrame *current = CurrentGrid();
    return current && current->FindColumn(name) >= 0 ? current : nullptr;
}

// Joins the field A2 of all rows of the named query A1, with A3 or else a comma between the
// values. An unknown field gives an empty text. The query is left at its end.
void TKorvexEVAL::DefaultGetDelimitedStr(const QString &A1, const QString &A2, const QString &A3, QString &Value)
{
    Value.clear();
    TQuery *query = TQuery::GetQuery(A1, DatabaseName, OwnerComponent);
    query->First();         // a query that was never run fails here
    if (!query->HasField(A2))
        return;
    const QString separator = A3.isEmpty() ? QStringLiteral(",") : A3;
    for (; !query->Eof(); query->Next())
        Value += query->FieldByName(A2).AsString() + separator;
    // The loop also puts a separator behind the last value. With no rows the text is empty, and
    // chop leaves an empty text as it is.
    Value.chop(1);
}

// ---------------------------------------------------------------------------------------------------------------
// Document values and grid columns

QString TKorvexEVAL::FnGetCost(const TParamArray &)
{
    return QStringLiteral("1");
}

// Adds up a column from the store or, outside it, from the first grid that has the column. Values
// that are no number are passed over in both cases, so one bad cell does not spoil the total.
QString TKorvexEVAL::FnTotal(const TParamArray &a)
{
    ExactSum sum;
    if (InStore()) {
        for (int row = 1;; ++row) {
            const TFieldRec *rec = StoreRecord(a[0], row);
            // The first row without the field ends the loop, which has no other limit.
            if (!rec)
                break;
            double x = 0;
            if (!rec->Value.trimmed().isEmpty() && ReadNumber(rec->Value, x))
                sum.Add(x);
        }
        return sum.Text();
    }
    IGridFrame *grid = FindGrid(a[0]);
    if (!grid)
        return QStringLiteral("0");
    const int column = grid->FindColumn(a[0]);
    // A column of any other type answers 0 without a look at its cells, even when they hold
    // digits.
    if (grid->GetColumnDataType(column).toUpper() != u'N')
        return QStringLiteral("0");
    // Starts behind the fixed rows: with 1 fixed row and a row count of 4, the rows 1 to 3 are
    // added.
    for (int row = grid->GetFixedRows(); row < grid->GetRowCount(); ++row) {
        double x = 0;
        if (ReadNumber(grid->GetCellValue(column, row), x))
            sum.Add(x);
    }
    return sum.Text();
}

// "Sum" and "SumTill": the sum column over the rows 1 to lastRow (and no further than the last row) whose key
// cell holds the key value.
EvalNumbers::Decimal TKorvexEVAL::SumRows(const TParamArray &a, int lastRow)
{
    const QString &keyColumn = a[0];
    const QString &keyValue = a[1];
    const QString &sumColumn = a[2];
    ExactSum sum;
    if (InStore()) {
        for (int row = 1; row <= lastRow; ++row) {
            const TFieldRec *key = StoreRecord(keyColumn, row);
            const TFieldRec *value = StoreRecord(sumColumn, row);
            // Ends at the first row that lacks either field. "Sum" passes the largest int as
            // lastRow, so this is what stops its loop.
            if (!key || !value)
                break;
            double x = 0;
            if (key->Value == keyValue && !value->Value.trimmed().isEmpty() && ReadNumber(value->Value, x))
                sum.Add(x);
        }
        return sum.Value();
    }
    // Both columns have to be in the same grid, the one found by the key column. When no grid has
    // the key column, both numbers are -1 and the message names the key.
    IGridFrame *grid = FindGrid(keyColumn);
    const int keyCol = grid ? grid->FindColumn(keyColumn) : -1;
    const int sumCol = grid ? grid->FindColumn(sumColumn) : -1;
    if (keyCol < 0 || sumCol < 0) {
        ShowMessage(QStringLiteral("Field '") + (keyCol < 0 ? keyColumn : sumColumn)
                    + QStringLiteral("' may not be present "));
        return {};
    }
    // Rows count from 0 in the grid, so the last one is the row count less one. With a row count
    // of 5, "Sum" ends at row 4, and "SumTill" with 3 ends at row 3.
    const int last = std::min(lastRow, grid->GetRowCount() - 1);
    // Keys are compared here without regard to case, but exactly in the store branch above: the
    // key "ab" matches a grid cell "AB" and does not match a stored "AB".
    const QString key = keyValue.toUpper();
    for (int row = 1; row <= last; ++row) {
        if (grid->GetCellValue(keyCol, row).toUpper() != key)
            continue;
        const QString cell = grid->GetCellValue(sumCol, row);
        if (cell.trimmed().isEmpty())
            continue;
        double x = 0;
        // A matching cell that is no number gives up the whole sum: after the message the answer
        // is 0, not the amount added so far. The store branch passes over such a value instead.
        if (!ReadNumber(cell, x)) {
            ShowMessage(QStringLiteral("Invalid Numeric '") + cell + QStringLiteral("' (") + QString::number(row)
                        + QStringLiteral("),discarded "));
            return {};
        }
        sum.Add(x);
    }
    return sum.Value();
}

QString TKorvexEVAL::FnSum(const TParamArray &a)
{
    // The largest int stands for no limit, since SumRows stops at the last row by itself.
    return EvalNumbers::DecimalText(SumRows(a, std::numeric_limits<int>::max()));
}

QString TKorvexEVAL::FnSumTill(const TParamArray &a)
{
    // The row in the fourth argument is still included; with a row below 1 no row is added and the
    // sum is 0.
    return EvalNumbers::DecimalText(SumRows(a, Whole(a[3])));
}

// Row (from 1) of the largest or smallest value of a column, row 1 the first candidate; -1 without the column.
int TKorvexEVAL::ExtremeRow(const QString &column, bool largest)
{
    // Holds both forms of a value, so that one comparison serves number and text columns.
    struct Candidate
    {
        QString text;
        double number = 0;
    };
    // Compares strictly, so of equal values the earliest row stays the best: for 5, 9, 9 the row
    // of the largest is 2.
    const auto better = [largest](const Candidate &c, const Candidate &best, bool numeric) {
        if (numeric)
            return largest ? c.number > best.number : c.number < best.number;
        // Texts compare by character code, with case: "9" is larger than "10", and "a" is larger
        // than "Z".
        const int cmp = QString::compare(c.text, best.text, Qt::CaseSensitive);
        return largest ? cmp > 0 : cmp < 0;
    };
    if (InStore()) {
        const TFieldRec *first = StoreRecord(column, 1);
        if (!first)
            return -1;
        // The type of the record in row 1 decides for the whole column; the types of later rows
        // are not looked at.
        const bool numeric = first->FieldType.toLower() == u'n';
        Candidate best{first->Value, LenientNumber(first->Value)};
        int bestRow = 1;
        for (int row = 2;; ++row) {
            const TFieldRec *rec = StoreRecord(column, row);
            if (!rec)
                break;
            const Candidate c{rec->Value, LenientNumber(rec->Value)};
            if (better(c, best, numeric)) {
                best = c;
                bestRow = row;
            }
        }
        return bestRow;
    }
    IGridFrame *grid = FindGrid(column);
    if (!grid)
        return -1;
    const int col = grid->FindColumn(column);
    const bool numeric = grid->GetColumnDataType(col).toUpper() == u'N';
    const QString firstText = grid->GetCellValue(col, 1);
    Candidate best{firstText, LenientNumber(firstText)};
    int bestRow = 1;
    for (int row = 2; row < grid->GetRowCount(); ++row) {
        // Rows in state 0 are no candidates. The test starts at row 2, as row 1 has been taken as
        // the first candidate without it.
        if (grid->GetRowState(row) == 0)
            continue;
        const QString text = grid->GetCellValue(col, row);
        const Candidate c{text, LenientNumber(text)};
        if (better(c, best, numeric)) {
            best = c;
            bestRow = row;
        }
    }
    return bestRow;
}

// Answers the row, not the value. The value comes from passing that row to "GetValue", which
// answers empty for the -1 of an unknown column.
QString TKorvexEVAL::FnGetMax(const TParamArray &a)
{
    return QString::number(ExtremeRow(a[0], true));
}

QString TKorvexEVAL::FnGetMin(const TParamArray &a)
{
    return QString::number(ExtremeRow(a[0], false));
}

// Reads a field's text in a row, from the store or through the OnGetCell handler; the grids are
// not searched here.
QString TKorvexEVAL::FnGetValue(const TParamArray &a)
{
    const int row = Whole(a[1]);
    // "GetRow", "GetMax" and "GetMin" answer -1 when they find nothing, so their result can be
    // passed straight in.
    if (row == -1)
        return {};
    if (InStore()) {
        const TFieldRec *rec = StoreRecord(a[0], row);
        if (!rec)
            return {};
        // An empty number field reads as 0, so that it can be used in arithmetic; an empty text
        // field stays empty.
        if (rec->FieldType.toLower() == u'n' && rec->Value.isEmpty())
            return QStringLiteral("0");
        return rec->Value;
    }
    return CellText(a[0], row);
}

// Looks for the id in the store, then through the handler, then in a grid, and answers 0 when the
// row or field is not there.
double TKorvexEVAL::FnGetId(const QString &name, int row)
{
    if (row == -1)
        return 0;
    if (InStore()) {
        const TFieldRec *rec = StoreRecord(name, row);
        if (!rec)
            return 0;
        // A record whose value is the word "sourcerecordid" stands for the document itself, so the
        // document's record id is answered instead of the id kept in the field.
        return rec->Value == u"sourcerecordid" ? BoundStore().RecordId() : rec->IdValue;
    }
    // A handler that is set decides alone: even when it leaves the id at 0, no grid is searched.
    if (OnGetCell) {
        double id = 0;
        CellText(name, row, &id);
        return id;
    }
    IGridFrame *grid = FindGrid(name);
    if (!grid || row < grid->GetFixedRows() || row >= grid->GetRowCount())
        return 0;
    return grid->GetCellId(grid->FindColumn(name), row);
}

QString TKorvexEVAL::FnGetIdText(const TParamArray &a)
{
    return NumberText(FnGetId(a[0], Whole(a[1])));
}

// Finds the first row whose text equals the second argument exactly, including case; -1 when there
// is none. An empty search text finds the first empty value.
QString TKorvexEVAL::FnGetRow(const TParamArray &a)
{
    if (InStore()) {
        for (int row = 1;; ++row) {
            const TFieldRec *rec = StoreRecord(a[0], row);
            if (!rec)
                break;
            if (rec->Value == a[1])
                return QString::number(row);
        }
        return QStringLiteral("-1");
    }
    if (IGridFrame *grid = FindGrid(a[0])) {
        const int col = grid->FindColumn(a[0]);
        for (int row = 1; row < grid->GetRowCount(); ++row)
            if (grid->GetCellValue(col, row) == a[1])
                return QString::number(row);
    }
    return QStringLiteral("-1");
}

// The store branch counts the rows in which the field exists without a gap. The grid branch gives
// the grid's own row count, fixed rows included, and 0 when no grid has the column.
QString TKorvexEVAL::FnGetRowCount(const TParamArray &a)
{
    if (InStore())
        return QString::number(StoreRowCount(a[0]));
    IGridFrame *grid = FindGrid(a[0]);
    return QString::number(grid ? grid->GetRowCount() : 0);
}

// Reads a cell by column and row number in the frame that the variable "activeframe" names, and
// answers it as a number.
QString TKorvexEVAL::FnCell(const TParamArray &a)
{
    try {
        const int column = Whole(a[0]);
        const int row = Whole(a[1]);
        const int frame = Whole(GetVariable(QStringLiteral("activeframe")));
        QString text;
        if (InStore()) {
            IDocumentStore &store = BoundStore();
            for (int i = 0; i < store.FieldCount(); ++i) {
                const TFieldRec &rec = store.FieldAt(i);
                // Frame, column and row must all match; the first such record is taken.
                if (rec.FrameNo == frame && rec.ColNo == column && rec.Row == row) {
                    text = rec.Value;
                    break;
                }
            }
        } else {
            // Frames are numbered from 1 but the list counts from 0, so frame 1 is at index 0.
            if (!Frames || frame < 1 || frame > Frames->size() || !Frames->at(frame - 1))
                return QStringLiteral("0");
            text = Frames->at(frame - 1)->GetCellValue(column, row);
        }
        return NumberText(TextToFloat(text));
    } catch (const Exception &) {
        return QStringLiteral("0");
    }
}

// Old values are kept by the store alone, so this asks Store directly and not InStore. The same
// holds for the functions down to "getstrfromsub".
QString TKorvexEVAL::FnGetOld(const TParamArray &a)
{
    const int row = Whole(a[1]);
    return Store ? Store->GetOldFieldValue(a[0], row) : QString();
}

QString TKorvexEVAL::FnGetOldId(const TParamArray &a)
{
    const int row = Whole(a[1]);
    if (!Store)
        return QStringLiteral("0");
    const TFieldRec *rec = StoreRecord(a[0], row);
    return NumberText(rec ? rec->OldIdValue : 0);
}

QString TKorvexEVAL::FnFieldChanged(const TParamArray &a)
{
    const int row = Whole(a[1]);
    if (!Store)
        return QStringLiteral("F");
    const TFieldRec *rec = StoreRecord(a[0], row);
    // A field without a record, or one whose record id is 0, counts as unchanged.
    if (!rec || rec->RecordId == 0)
        return QStringLiteral("F");
    // The current value is the variable of the field's name, not the value in the store, so the
    // variable has to be up to date when this runs.
    const QString current = GetVariable(a[0]);
    bool changed;
    if (rec->FieldType.toLower() == u'n')
        changed = CurrencyValue(TextToFloat(current)) != CurrencyValue(TextToFloat(rec->OldValue));
    else
        changed = current != rec->OldValue;
    return changed ? QStringLiteral("T") : QStringLiteral("F");
}

// Adds the field over all records that belong to the given parent row. It walks the whole store,
// because these rows are found by their parent and not by their own number; records with row -1
// are left out.
QString TKorvexEVAL::FnGetSubTotal(const TParamArray &a)
{
    const int parentRow = Whole(a[1]);
    if (!Store)
        return QStringLiteral("0");
    ExactSum sum;
    for (int i = 0; i < Store->FieldCount(); ++i) {
        const TFieldRec &rec = Store->FieldAt(i);
        if (rec.Row != -1 && rec.ParentRow == parentRow && rec.FieldName.compare(a[0], Qt::CaseInsensitive) == 0)
            sum.Add(TextToFloat(rec.Value));
    }
    return sum.Text();
}

// Arguments are the field, the separator and the parent row. With a comma and the values A and B
// the loop builds "A,B," and the chop below leaves "A,B".
QString TKorvexEVAL::FnGetStrFromSub(const TParamArray &a)
{
    const int parentRow = Whole(a[2]);
    if (!Store)
        return {};
    QString text;
    for (int i = 0; i < Store->FieldCount(); ++i) {
        const TFieldRec &rec = Store->FieldAt(i);
        if (rec.Row != -1 && rec.ParentRow == parentRow && rec.FieldName.compare(a[0], Qt::CaseInsensitive) == 0)
            text += rec.Value + a[1];
    }
    text.chop(1);
    return text;
}

// Answers what rounding adds to a total: the first argument is summed over the rows whose field in
// the second is a T flag, "rnd" rounds the sum, and the difference is the result. If "rnd" makes
// 100 of 99.6, the answer is 0.4; if it makes 100 of 100.3, the answer is -0.3.
QString TKorvexEVAL::FnGetRoundOff(const TParamArray &a)
{
    const int limit = Whole(a[2]);
    const QString n = a[3];
    Whole(n);
    TParamArray args;
    args[0] = a[0];
    int rows = FnGetRowCount(args).toInt();
    // The limit can only lower the number of rows; 0 or less means no limit.
    if (limit > 0 && limit < rows)
        rows = limit;
    ExactSum sum;
    for (int row = 1; row <= rows; ++row) {
        args[1] = QString::number(row);
        // Amount and flag are read in the same row through FnGetValue, so only the field name
        // differs between the two argument sets.
        TParamArray flagArgs = args;
        flagArgs[0] = a[1];
        if (IsTFlag(FnGetValue(flagArgs)))
            sum.Add(TextToFloat(FnGetValue(args)));
    }
    TParamArray rnd;
    rnd[0] = sum.Text();
    rnd[1] = n;
    EvalNumbers::Decimal rounded;
    // Calls the base evaluator directly instead of this class's CallFunction, so an error in "rnd"
    // is not swallowed halfway and cannot pass for a rounded total.
    if (!EvalNumbers::ReadDecimal(TEVAL::CallFunction(QStringLiteral("rnd"), rnd, 0), rounded))
        throw EConvertError(QStringLiteral("Invalid rounded total"));
    // Subtracted as decimals, not as doubles, so that the difference carries no binary remainder
    // into its text.
    return EvalNumbers::DecimalText(EvalNumbers::Subtract(rounded, sum.Value()));
}

QString TKorvexEVAL::FnSetGroupId(const TParamArray &a)
{
    // The three lists run in parallel: an index means the same group in each, so they have to grow
    // together. A field that is already listed keeps its first group.
    if (Store && !Store->GroupFields().contains(a[0])) {
        Store->GroupFields().append(a[0]);
        Store->Groups().append(a[1]);
        Store->GroupCounters().append(QStringLiteral("0"));
    }
    return QStringLiteral("0");
}

// ---------------------------------------------------------------------------------------------------------------
// Document changes and screen actions

QString TKorvexEVAL::FnSetValue(const TParamArray &a)
{
    const int row = Whole(a[1]);
    // Rows count from 1, so a row below that, or an empty field name, is turned away before
    // anything is changed.
    if (a[0].isEmpty() || row < 1)
        return QStringLiteral("F");
    if (InStore()) {
        if (TFieldRec *rec = StoreRecord(a[0], row)) {
            rec->Value = a[2];
        } else {
            // Without a record in that row the store is given the value by field name. The answer
            // is then F and OnSetCell is not called.
            BoundStore().StoreFieldByName(a[0], row, a[2]);
            return QStringLiteral("F");
        }
    }
    // Also called after a store record has changed, so that the screen can follow. T is answered
    // with or without a handler.
    if (OnSetCell)
        OnSetCell(a[0], row, a[2]);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnAddRow(const TParamArray &a)
{
    // The store wants the frame's number, the handler below its name.
    if (InStore())
        BoundStore().AppendEmptyRow(FrameNumber(a[0]));
    if (OnAddRow)
        OnAddRow(a[0]);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnDeleteRow(const TParamArray &a)
{
    const int row = Whole(a[1]);
    // Rows are numbered from 1; the store would renumber every row of the frame for a row below 1.
    if (InStore() && row >= 1)
        BoundStore().DeleteRow(FrameNumber(a[0]), row);
    if (OnDeleteRow)
        OnDeleteRow(a[0], row);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnSetProperty(const TParamArray &a)
{
    // Has an effect outside the store only; the answer is T either way.
    if (!InStore() && OnSetProperty)
        OnSetProperty(a[0], a[1], a[2]);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnSetSequence(const TParamArray &a)
{
    // Uses the same handler as "setextsequence", whose first argument is left empty here.
    if (OnSetSequence)
        OnSetSequence(QString(), a[0], a[1]);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnSetExtSequence(const TParamArray &a)
{
    if (OnSetSequence)
        OnSetSequence(a[0], a[1], a[2]);
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnResetActiveComp(const TParamArray &)
{
    // This and the following actions only pass their arguments to a handler. One that is not set
    // makes the function do nothing, which is no error.
    if (OnResetActiveComp)
        OnResetActiveComp();
    return QStringLiteral("T");
}

QString TKorvexEVAL::FnActivateField(const TParamArray &a)
{
    const int row = Whole(a[1]);
    if (OnActivateField)
        OnActivateField(a[0], row);
    return {};
}

QString TKorvexEVAL::FnAllowFrameChange(const TParamArray &a)
{
    // The number is converted before the handler is tested, so the argument is treated the same
    // with and without one.
    const int frame = Whole(a[0]);
    if (OnAllowFrameChange)
        OnAllowFrameChange(frame, a[1]);
    return {};
}

QString TKorvexEVAL::FnAllowFieldChange(const TParamArray &a)
{
    if (OnAllowFieldChange)
        OnAllowFieldChange(a[0], a[1]);
    return {};
}

QString TKorvexEVAL::FnRefreshField(const TParamArray &a)
{
    if (OnRefreshField)
        OnRefreshField(a[0]);
    return {};
}

QString TKorvexEVAL::FnRefreshFrame(const TParamArray &a)
{
    const int frame = Whole(a[0]);
    if (OnRefreshFrame)
        OnRefreshFrame(frame);
    return {};
}

QString TKorvexEVAL::FnInitGrid(const TParamArray &a)
{
    const int frame = Whole(a[0]);
    if (OnInitGrid)
        OnInitGrid(frame);
    return {};
}

QString TKorvexEVAL::FnEnableButton(const TParamArray &a)
{
    if (OnEnableButton)
        OnEnableButton(a[0], a[1]);
    return {};
}

QString TKorvexEVAL::FnExecuteOption(const TParamArray &a)
{
    if (OnExecuteOption)
        OnExecuteOption(a[0]);
    return {};
}

QString TKorvexEVAL::FnLoadData(const TParamArray &a)
{
    const double id = TextToFloat(a[0]);
    if (!OnLoadData)
        return {};
    // Success is answered with a small t or f, unlike the capital T and F of "setvalue". Without a
    // handler the answer is empty, which is neither.
    return OnLoadData(id) ? QStringLiteral("t") : QStringLiteral("f");
}

QString TKorvexEVAL::FnExternalSave(const TParamArray &a)
{
    if (OnExternalSave)
        OnExternalSave(a[0]);
    return {};
}

QString TKorvexEVAL::FnPlaceForm(const TParamArray &a)
{
    if (OnPlaceForm)
        OnPlaceForm(a[0], a[1]);
    return {};
}

QString TKorvexEVAL::FnDeleteTempFile(const TParamArray &a)
{
    if (OnDeleteTempFile)
        OnDeleteTempFile(a[0]);
    return {};
}

QString TKorvexEVAL::FnLoadTempFile(const TParamArray &a)
{
    if (!OnLoadTempFile)
        return {};
    // Small letters and an empty answer without a handler, as in "loaddata".
    return OnLoadTempFile(a[0]) ? QStringLiteral("t") : QStringLiteral("f");
}

QString TKorvexEVAL::FnGetSqlValue(const TParamArray &a)
{
    // Stays empty unless a handler fills it in.
    QString value;
    if (OnGetSqlValue)
        OnGetSqlValue(a[0], a[1], value);
    return value;
}

// Implementers' SQL registering variables: every row's "varname" becomes a variable of the first letter of
// "vartype" holding "varvalue".
QString TKorvexEVAL::FnSqlRegVar(const TParamArray &a)
{
    if (!Store)
        return {};
    WorkQuery = TQuery::GetQuery(QStringLiteral("__parserwork"), DatabaseName, OwnerComponent);
    // Closed before the new SQL is set, as an earlier run that ended in an error may have left the
    // query open.
    WorkQuery->Close();
    WorkQuery->SetSQL(a[0]);
    WorkQuery->Open();
    // All three columns are needed; when one is missing no variable is registered and no error is
    // raised.
    if (WorkQuery->HasField(QStringLiteral("varname")) && WorkQuery->HasField(QStringLiteral("varvalue"))
        && WorkQuery->HasField(QStringLiteral("vartype"))) {
        for (WorkQuery->First(); !WorkQuery->Eof(); WorkQuery->Next()) {
            const QString type = WorkQuery->FieldByName(QStringLiteral("vartype")).AsString();
            RegisterVariable(WorkQuery->FieldByName(QStringLiteral("varname")).AsString(),
                             type.isEmpty() ? QChar(u'c') : type.front(),
                             WorkQuery->FieldByName(QStringLiteral("varvalue")).AsString());
        }
    }
    WorkQuery->Close();
    return {};
}

namespace {
// Shows the entry window's file dialog; a confirmed choice becomes its file name. Empty without a dialog.
QString ShowFileDialog(TFileDialog *dialog,
                       QString (Dialogs::*show)(const QString &, const QString &, const QString &))
{
    // The evaluator may have no dialog; the function then answers empty without showing anything.
    if (!dialog)
        return {};
    const QString path = (Dialogs::instance().*show)(dialog->Title, dialog->InitialDir, dialog->Filter);
    // A cancelled dialog gives an empty path, so the file name chosen earlier is kept.
    if (!path.isEmpty())
        dialog->FileName = path;
    return path;
}
} // namespace

QString TKorvexEVAL::FnOpenDialog(const TParamArray &)
{
    return ShowFileDialog(OpenDialog, &Dialogs::OpenFileName);
}

QString TKorvexEVAL::FnSaveDialog(const TParamArray &)
{
    return ShowFileDialog(SaveDialog, &Dialogs::SaveFileName);
}

QString TKorvexEVAL::FnComputePost(const TParamArray &a)
{
    Whole(a[1]);
    // The request is the effect of this function; its answer is the third argument unchanged. The
    // table marks it Pure, so a restricted evaluator runs it too.
    RequestReevaluation();
    return a[2];
}
