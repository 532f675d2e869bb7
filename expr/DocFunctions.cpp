// The document functions of TKorvexEVAL for the signed-in values, programs, stock, IView results, text and
// number formatting and opening balances.
#include "expr/UKorvexEVAL.h"

#include "expr/DocFunctionsInternal.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Launcher.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

using namespace DocFunctions;

namespace {

// Answers of the yes/no functions. FnExcludes and FnValidateOpBal compare the results of other
// functions with T, so the text must stay the same throughout.
const QString T = QStringLiteral("T");
const QString F = QStringLiteral("F");

// The runtime's connection to the company database.
const QString CompanyDatabaseName = QStringLiteral("KorvexPDM");

// A list in the "a~b~c" or "a,b,c" form: "~" appended, every "~" turned into ","; count is the number of "~".
QStringList ListItems(const QString &list, int &count)
{
    // The added "~" closes the last item: "a~b" becomes "a~b~", which gives count 2 and the items
    // "a", "b" and an empty one. Looping up to count leaves out that trailing item. An empty list
    // still has count 1, with one empty item.
    const QString text = list + u'~';
    count = int(text.count(u'~'));
    return QString(text).replace(u'~', u',').split(u',');
}

QDate DateArgument(const QString &text)
{
    return TextToDate(text);
}

// Steps 1 and 2 of the amount formats: |x| with d decimals cut (not rounded) and optional digit groups. The
// digits are the shortest that read back as x, never in exponent form (1e16 has its 17 digits, 0.000012345 its
// zeros, 99999999999999.99 both its decimals).
QString AmountDigits(const QString &amount, double x, const QString &decimals, const QString &separators,
                     const QString &grouping)
{
    // An amount written as plain digits keeps them (a binary float has no 99999999999999.99).
    QString text = StripSeparators(amount.trimmed());
    // The sign is dropped because the callers express it themselves, with brackets or a word.
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text.remove(0, 1);
    // "1234.50" and "1234." pass as they are. Forms such as ".5" or "1e3" do not match and are
    // written anew from x, so ".5" becomes "0.5".
    static const QRegularExpression plainDigits(QStringLiteral("^[0-9]+(\\.[0-9]*)?$"));
    if (!plainDigits.match(text).hasMatch())
        text = QString::number(std::fabs(x), 'f', QLocale::FloatingPointShortest);
    // Without this a bare point would stay at the end when no decimals are asked for.
    if (text.endsWith(u'.'))
        text.chop(1);
    // "007.5" becomes "7.5", "0.5" keeps the zero before its point, and "000" ends as a single
    // "0".
    while (text.size() > 1 && text.front() == u'0' && text.at(1) != u'.')
        text.remove(0, 1);
    const int d = DocFunctions::BuiltWidth(decimals);
    if (d > 0) {
        // Zeros are added first and the text is then cut d places after the point. With d = 2,
        // 12.5 goes through 12.500 to 12.50, 12.999 gives 12.99, and 17 without a point gives
        // 17.00.
        const qsizetype point = text.indexOf(u'.');
        if (point < 0)
            text += u'.' + QString(d, u'0');
        else
            text = (text + QString(d, u'0')).left(point + 1 + d);
    }
    // The grouping flag matters only when separators are asked for.
    if (IsTFlag(separators))
        text = FormatDigitGroups(text, IsTFlag(grouping));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Signed-in values and programs

QString TKorvexEVAL::FnSetSystemVar(const TParamArray &a)
{
    // A known name changes two places: the signed-in values and a variable of this evaluator. The
    // name is lower-cased first, so the branches below must compare with lower-case names.
    const QString name = a[0].toLower();
    const QString &value = a[1];
    if (TraceOn())
        TraceLine(QStringLiteral("# 1#setsystemvar ") + a[0] + QStringLiteral(" = ") + value);
    // The branches fill a copy that is stored once at the end, so an unknown name, or a text that
    // throws during conversion, leaves the signed-in values as they were.
    CurrentValues values = Current();
    QString variable;
    // Defaults for the plain text settings: a character variable that holds the value as given.
    // The number, date and flag branches override what differs.
    QChar type = u'c';
    QString variableValue = value;
    if (name == u"companyname") {
        values.CompanyName = value;
        variable = QStringLiteral("CompanyName");
    } else if (name == u"username") {
        values.CurUserName = value;
        variable = QStringLiteral("UserName");
    } else if (name == u"usercategory") {
        values.CurCategory = value;
        variable = QStringLiteral("UserCategory");
    } else if (name == u"userdepartment") {
        values.CurDepartment = value;
        variable = QStringLiteral("UserDepartment");
    } else if (name == u"dbrep") {
        values.DbRep = value;
        variable = QStringLiteral("DbRep");
    } else if (name == u"crrep") {
        values.CrRep = value;
        variable = QStringLiteral("CrRep");
    } else if (name == u"korvexpath") {
        values.KorvexPath = value;
        variable = QStringLiteral("KorvexPath");
    } else if (name == u"_maincurr") {
        values.MainCurr = value;
        variable = QStringLiteral("_MainCurr");
    } else if (name == u"_subcurr") {
        values.SubCurr = value;
        variable = QStringLiteral("_SubCurr");
    } else if (name == u"_currdecimal") {
        values.CurDecimal = Whole(value);
        variable = QStringLiteral("_currdecimal");
        type = u'n';
    } else if (name == u"finyrst" || name == u"finyred" || name == u"afinyrst" || name == u"afinyred") {
        // A date, optionally followed by a time.
        const QDate date = TextToDate(value.trimmed().section(u' ', 0, 0));
        if (name == u"finyrst")
            values.FinYrSt = date;
        else if (name == u"finyred")
            values.FinYrEd = date;
        else if (name == u"afinyrst")
            values.AFinYrSt = date;
        else
            values.AFinYrEd = date;
        // The variable receives the whole text, time part included, while the signed-in value
        // holds the day alone.
        variable = name;
        type = u'd';
    } else if (name == u"basecurrencyid") {
        values.BaseCurrencyId = RecordId(TextToFloat(value));
        variable = QStringLiteral("basecurrencyid");
        type = u'n';
    } else if (name == u"_millions") {
        values.Millions = value == u"t";
        variable = QStringLiteral("_millions");
        variableValue = value.toUpper();
    } else {
        // An unknown name changes nothing and raises no error; its empty answer is the same as
        // that of a successful call.
        return {};
    }
    // The signed-in values are stored before the variable is registered, and both hold the new
    // setting when the function returns.
    SetCurrent(values);
    RegisterVariable(variable, type, variableValue);
    return {};
}

// A document or address is opened with the desktop's program; "program%arguments" starts the program with the
// arguments split as a command line would be, without any shell.
QString TKorvexEVAL::FnXRun(const TParamArray &a)
{
    const QString &command = a[0];
    if (command.isEmpty())
        return {};
    // The first "%" divides program from arguments: "prog%a b" starts "prog" with the two
    // arguments "a" and "b". Later "%" signs belong to the arguments.
    const qsizetype percent = command.indexOf(u'%');
    bool started;
    QString target;
    if (percent < 0) {
        target = command;
        started = Launcher::instance().OpenDocument(target);
    } else {
        target = command.left(percent).trimmed();
        // The argument text is limited to 750 characters before it is split, so anything beyond
        // that does not reach the program.
        const QString parameters = command.mid(percent + 1).trimmed().left(750);
        // A command that begins with "%" has no program name. It counts as a failed start and
        // nothing is launched.
        started = !target.isEmpty()
                  && Launcher::instance().StartProgram(target, QProcess::splitCommand(parameters));
    }
    // A failure is shown to the user but does not fail the evaluation: the answer is empty either
    // way.
    if (!started)
        ShowMessage(QStringLiteral("Unable to run ") + target);
    return {};
}

// ---------------------------------------------------------------------------------------------------------------
// Stock

QString TKorvexEVAL::FnGetCostRate(const TParamArray &a)
{
    // Without a valuer the answer is a number all the same, so an expression that calculates with
    // it can go on.
    if (!StockValuer)
        return QStringLiteral("0");
    const double item = TextToFloat(a[0]);
    const QDate date = DateArgument(a[1]);
    const double quantity = TextToFloat(a[2]);
    double exclude = 0;
    // A "recordid" of "0" marks a new record, which has nothing stored to leave out. For any other
    // record the stored row being edited is excluded from the valuation.
    if (GetVariable(QStringLiteral("recordid")) != u"0") {
        // A variable that is not registered counts as 1, so without "ActiveFrame" and "ActiveRow"
        // the id is taken from frame 1, row 1.
        const auto number = [this](const char *name) {
            return VariableIndex(QString::fromLatin1(name)) < 0 ? 1 : Whole(GetVariable(QString::fromLatin1(name)));
        };
        exclude = BoundStore().GetRowRecordId(number("ActiveFrame"), number("ActiveRow"));
    }
    // Set even when it is 0, so that an id from an earlier call on the same valuer does not carry
    // over.
    StockValuer->SetExcludeRecordId(exclude);
    return NumberText(StockValuer->GetCostRate(a[3], quantity, date, item));
}

QString TKorvexEVAL::FnGetStockValue(const TParamArray &a)
{
    if (!StockValuer)
        return QStringLiteral("0");
    const double item = TextToFloat(a[0]);
    const QDate date = DateArgument(a[1]);
    const double quantity = TextToFloat(a[2]);
    // Clears an exclusion that FnGetCostRate may have left on the shared valuer.
    StockValuer->SetExcludeRecordId(0);
    const double value = StockValuer->GetStockValue(a[3], quantity, date, item);
    // Read directly after the valuation, before another call on the same valuer can replace the
    // balances.
    const IStockValuer::Balances b = StockValuer->LastBalances();
    // The opening quantity and value are by-products of the valuation. They are left as variables
    // for other expressions, while the function itself answers the stock value.
    RegisterVariable(QStringLiteral("Op_StockQty"), u'n', NumberText(b.OpQty));
    RegisterVariable(QStringLiteral("Op_StockValue"), u'n', NumberText(b.OpValue));
    return NumberText(value);
}

QString TKorvexEVAL::FnGetClosingStock(const TParamArray &a)
{
    if (!StockValuer)
        return QStringLiteral("0");
    const double item = TextToFloat(a[0]);
    const QDate date = DateArgument(a[1]);
    // The method is the third argument here; in FnGetCostRate and FnGetStockValue it is the
    // fourth, after the quantity.
    StockValuer->GetClosingStock(a[2], date, item);
    const IStockValuer::Balances b = StockValuer->LastBalances();
    RegisterVariable(QStringLiteral("Op_StockQty"), u'n', NumberText(b.OpQty));
    RegisterVariable(QStringLiteral("Op_StockValue"), u'n', NumberText(b.OpValue));
    RegisterVariable(QStringLiteral("Rec_StockQty"), u'n', NumberText(b.RecQty));
    RegisterVariable(QStringLiteral("Rec_StockValue"), u'n', NumberText(b.RecValue));
    RegisterVariable(QStringLiteral("Iss_StockQty"), u'n', NumberText(b.IssQty));
    RegisterVariable(QStringLiteral("Iss_StockValue"), u'n', NumberText(b.IssValue));
    // The "0" is no stock figure. The results are the six variables registered above: opening,
    // received and issued, each as quantity and value.
    return QStringLiteral("0");
}

// Arguments: item, old item, date, old date, method, quantity, old quantity, decimals.
QString TKorvexEVAL::FnCheckStock(const TParamArray &a)
{
    // In mode "l" nothing is checked. The test stands before the one for the valuer, so this mode
    // answers T even when there is none.
    if (GetVariable(QStringLiteral("onsave")) == u"l")
        return T;
    if (!StockValuer)
        return QStringLiteral("0");
    const double item = TextToFloat(a[0]);
    const double oldItem = TextToFloat(a[1]);
    const double quantity = TextToFloat(a[5]);
    const double oldQuantity = TextToFloat(a[6]);
    // A blank argument means 2 decimals. Any other is read as a whole number and written back, so
    // " 3 " is passed on as "3".
    const QString decimals = a[7].trimmed().isEmpty() ? QStringLiteral("2") : QString::number(Whole(a[7]));
    QString value;
    // The valuer takes both dates as text, and the old quantity and old item come before the new
    // ones. The parameter order therefore differs from the argument order listed above.
    StockValuer->CheckStock(a[2], a[3], value, decimals, oldQuantity, quantity, a[4], oldItem, item);
    return value;
}

QString TKorvexEVAL::FnGetStockAge(const TParamArray &a)
{
    if (!StockValuer)
        return QStringLiteral("0");
    const double item = TextToFloat(a[0]);
    const QDate date = DateArgument(a[1]);
    QString value;
    StockValuer->GetStockAge(a[2], value, date, item);
    const QStringList quantities = StockValuer->AgeQuantities();
    // The result is one numeric variable per age bracket, numbered from 1: three quantities set
    // Age_Qty1, Age_Qty2 and Age_Qty3. The function's own answer is empty.
    for (int i = 0; i < quantities.size(); ++i)
        RegisterVariable(QStringLiteral("Age_Qty") + QString::number(i + 1), u'n', quantities.at(i));
    return {};
}

QString TKorvexEVAL::FnGetAdjustedAmount(const TParamArray &a)
{
    // No hook gives a plain "0". A hook that leaves the amount alone gives 0 in currency form.
    if (!OnGetAdjustedAmount)
        return QStringLiteral("0");
    double amount = 0;
    OnGetAdjustedAmount(a[0], amount);
    return CurrencyText(amount);
}

// ---------------------------------------------------------------------------------------------------------------
// IView results

IQueryResult &TKorvexEVAL::RequireResultGrid() const
{
    // Gives callers a reference they can use without a null test. The exception fails the
    // evaluation, except in FnGetRCell, which turns it into empty text.
    if (!ResultGrid)
        throw Exception(QStringLiteral("Not Applicable or StringGrid is not Assigned "));
    return *ResultGrid;
}

TQuery &TKorvexEVAL::RequireQueryColumns() const
{
    // ColumnNumber passes through here, so each function that finds a column by name needs the
    // column definitions to be assigned.
    if (!QueryColumns)
        throw Exception(QStringLiteral("Not Applicable or Querycols is not Assigned "));
    return *QueryColumns;
}

// The "columnno" of the column definition of that name; 0 when none. The dataset keeps its row.
int TKorvexEVAL::ColumnNumber(const QString &name)
{
    TQuery &columns = RequireQueryColumns();
    // The current row is remembered by its key, and only when the dataset really stands on one. A
    // closed dataset, or one at its end, leaves the variant invalid and nothing is restored later.
    const QVariant saved = columns.Active() && columns.RecNo() > 0 && !columns.Eof()
                               ? columns.FieldByName(QStringLiteral("querycolsid")).Value()
                               : QVariant();
    int number = 0;
    const QString wanted = name.trimmed();
    // Names are compared trimmed and without regard to case, and the first match ends the scan.
    for (columns.First(); !columns.Eof(); columns.Next()) {
        if (columns.FieldByName(QStringLiteral("Columnname")).AsString().trimmed().compare(wanted, Qt::CaseInsensitive)
            == 0) {
            number = int(columns.FieldByName(QStringLiteral("columnno")).AsInteger());
            break;
        }
    }
    // The scan has moved the cursor of a dataset that belongs to others, so it goes back to the
    // remembered row.
    if (saved.isValid())
        columns.Locate(QStringLiteral("querycolsid"), saved);
    return number;
}

QString TKorvexEVAL::FnGetColNo(const TParamArray &a)
{
    return QString::number(ColumnNumber(a[0]));
}

QString TKorvexEVAL::FnGetCell(const TParamArray &a)
{
    IQueryResult &grid = RequireResultGrid();
    // Column numbers count from 1 and grid cells from 0: "columnno" 3 is cell column 2. An unknown
    // name has number 0 and reaches the grid as -1.
    const int valueColumn = ColumnNumber(a[0]) - 1;
    const int keyColumn = ColumnNumber(a[1]) - 1;
    const QString key = a[2].trimmed();
    QString found;
    // Row 0 is left out. The loop does not stop at a match, so with duplicate keys the last
    // matching row supplies the value. Keys are compared trimmed, but case counts.
    for (int row = 1; row < grid.RowCount(); ++row)
        if (grid.Cell(keyColumn, row).trimmed() == key)
            found = StripSeparators(grid.Cell(valueColumn, row));
    return found;
}

QString TKorvexEVAL::FnGetRCell(const TParamArray &a)
{
    // A missing grid or missing column definitions answers empty here, whereas FnGetCell lets the
    // same exception fail the evaluation.
    try {
        IQueryResult &grid = RequireResultGrid();
        const int column = ColumnNumber(a[0]) - 1;
        return StripSeparators(grid.Cell(column, Whole(a[1])));
    } catch (const Exception &) {
        return {};
    }
}

QString TKorvexEVAL::FnSetTotalValue(const TParamArray &a)
{
    // "DBRow" must hold a whole number; a missing variable is no number (an empty text would read as 0).
    if (VariableIndex(u"DBRow") < 0)
        throw EConvertError(QStringLiteral("'' is not a valid integer value"));
    // The number itself is not used; the call is there to throw when the text is no whole number.
    Whole(GetVariable(QStringLiteral("DBRow")));
    const int level = Whole(a[0]);
    // "DBRow" and the level are converted before this, so a bad number fails the evaluation even
    // where no grid is assigned. A missing grid or an unknown column merely answers F.
    if (!ResultGrid)
        return F;
    const int column = ColumnNumber(a[1]);
    if (column < 1)
        return F;
    // Level 0 is the grand total line and levels from 1 are subtotal lines: level 2 picks entry 1
    // of SubTotals. A level outside the list leaves the pointer null.
    QStringList *line = nullptr;
    if (level == 0)
        line = GrandTotals;
    else if (SubTotals && level >= 1 && level <= SubTotals->size())
        line = &(*SubTotals)[level - 1];
    // The line is not extended on demand: column 3 needs at least three entries and is written to
    // index 2.
    if (!line || column > line->size())
        throw Exception(QStringLiteral("No total line for level %1, column %2").arg(level).arg(column));
    (*line)[column - 1] = a[2];
    // The total is also registered under the column's name, so expressions evaluated later can
    // read it as a variable.
    RegisterVariable(a[1], u'c', a[2]);
    return T;
}

QString TKorvexEVAL::FnFormatSqlResult(const TParamArray &a)
{
    QString value;
    if (OnFormatSqlResult)
        OnFormatSqlResult(a[0], a[1], value);
    return value;
}

QString TKorvexEVAL::FnGetTrnDet(const TParamArray &a)
{
    QString value;
    if (OnGetTrnDet)
        OnGetTrnDet(a[0], a[1], a[2], a[3], value);
    return value;
}

QString TKorvexEVAL::FnGetLedgerDetails(const TParamArray &a)
{
    // Takes the place of an empty from or to argument, so that TextToDate is given a date text in
    // either case.
    const QString empty = QStringLiteral("30/12/1899");
    const QDate from = TextToDate(a[1].isEmpty() ? empty : a[1]);
    const QDate to = TextToDate(a[3].isEmpty() ? empty : a[3]);
    const double amount = TextToFloat(a[6].isEmpty() ? QStringLiteral("0") : a[6]);
    QString value;
    // The hook receives the third argument ahead of both dates, so its order is not that of the
    // call.
    if (OnGetLedgerDetails)
        OnGetLedgerDetails(a[0], a[2], from, to, a[4], a[5], amount, a[7], value);
    return value;
}

QString TKorvexEVAL::FnBetween(const TParamArray &a)
{
    // The comparison is left to the hook. Without one the answer is empty, which is neither T nor
    // F.
    QString value;
    if (OnBetween)
        OnBetween(a[0], a[1], a[2], value);
    return value;
}

QString TKorvexEVAL::FnContaining(const TParamArray &a)
{
    QString value;
    if (OnContaining)
        OnContaining(a[0], a[1], value);
    return value;
}

// Each use defines a whole member function that hands its first argument to the hook and answers
// empty; an unassigned hook is skipped. The digit in the macro's name is the number of arguments
// passed on.
#define KORVEX_HOOK_FUNCTION_1(Function, Hook)                                                                \
    QString TKorvexEVAL::Function(const TParamArray &a)                                                       \
    {                                                                                                         \
        if (Hook)                                                                                             \
            Hook(a[0]);                                                                                       \
        return {};                                                                                            \
    }
#define KORVEX_HOOK_FUNCTION_2(Function, Hook)                                                                \
    QString TKorvexEVAL::Function(const TParamArray &a)                                                       \
    {                                                                                                         \
        if (Hook)                                                                                             \
            Hook(a[0], a[1]);                                                                                 \
        return {};                                                                                            \
    }
#define KORVEX_HOOK_FUNCTION_3(Function, Hook)                                                                \
    QString TKorvexEVAL::Function(const TParamArray &a)                                                       \
    {                                                                                                         \
        if (Hook)                                                                                             \
            Hook(a[0], a[1], a[2]);                                                                           \
        return {};                                                                                            \
    }

// Each line expands to a complete definition and so takes no semicolon. A new one also needs its
// function and its hook declared in the class.
KORVEX_HOOK_FUNCTION_2(FnSortIView, OnSortIView)
KORVEX_HOOK_FUNCTION_2(FnSetCellFont, OnSetCellFont)
KORVEX_HOOK_FUNCTION_2(FnPrintToWord, OnPrintToWord)
KORVEX_HOOK_FUNCTION_2(FnPostToTable, OnPostToTable)
KORVEX_HOOK_FUNCTION_2(FnSetColumnValue, OnSetColumnValue)
KORVEX_HOOK_FUNCTION_1(FnFilter, OnFilter)
KORVEX_HOOK_FUNCTION_1(FnGroupBy, OnGroupBy)
KORVEX_HOOK_FUNCTION_1(FnHideColumn, OnHideColumn)
KORVEX_HOOK_FUNCTION_1(FnUnhideColumn, OnUnhideColumn)
KORVEX_HOOK_FUNCTION_1(FnAddOption, OnAddOption)
KORVEX_HOOK_FUNCTION_1(FnConvertMTreeId, OnConvertMTreeId)
KORVEX_HOOK_FUNCTION_3(FnEditColumn, OnEditColumn)
KORVEX_HOOK_FUNCTION_3(FnSplitRow, OnSplitRow)

QString TKorvexEVAL::FnPostRecord(const TParamArray &a)
{
    const double number = TextToFloat(a[1]);
    if (OnPostRecord)
        OnPostRecord(a[0], number);
    return {};
}

QString TKorvexEVAL::FnOpenTransform(const TParamArray &a)
{
    // The four numbers are converted before the hook is tested, so a text that is no whole number
    // throws even when no hook is assigned.
    const int a2 = Whole(a[1]), a3 = Whole(a[2]), a4 = Whole(a[3]), a5 = Whole(a[4]);
    if (OnOpenTransform)
        OnOpenTransform(a[0], a2, a3, a4, a5, a[5]);
    return {};
}

QString TKorvexEVAL::FnRefreshView(const TParamArray &a)
{
    if (OnRefreshView)
        OnRefreshView(IsTFlag(a[0].trimmed()));
    return {};
}

QString TKorvexEVAL::FnLoadPrintSql(const TParamArray &a)
{
    // The SQL hook gets both arguments first, and the print hook follows with the first argument
    // alone. Each is skipped on its own when unassigned.
    if (OnFireSql)
        OnFireSql(a[0], a[1]);
    if (OnLoadPrintSql)
        OnLoadPrintSql(a[0]);
    return {};
}

// "T" when the variable's value is among the identifiers of the table's rows whose parent column (MPARENT and
// the i-th suffix) holds the i-th parent value. Names from the expression go through quoteIdent; values are bound.
QString TKorvexEVAL::FnChildOf(const TParamArray &a)
{
    // A query supplied by the owner is preferred. Otherwise one is created on first use and kept,
    // so its database is the one DatabaseName gave at that moment.
    TQuery *query = TreeQuery;
    if (!query) {
        if (!m_treeQuery)
            m_treeQuery = new TQuery(nullptr, DatabaseName.isEmpty() ? CompanyDatabaseName : DatabaseName);
        query = m_treeQuery;
    }
    const QString table = a[0].trimmed();
    // The identifier column is the upper-cased table name followed by "ID": table "dept" gives
    // DEPTID. The name is put together before quoting, so the quotes enclose all of it.
    const QString idColumn = SqlDialect::quoteIdent(table.toUpper() + QStringLiteral("ID"));
    const QString tableName = SqlDialect::quoteIdent(table);
    // The second argument is the name of a variable, not the value to look for.
    const QString value = GetVariable(a[1]).trimmed();
    int suffixCount = 0, parentCount = 0;
    const QStringList suffixes = ListItems(a[2], suffixCount);
    const QStringList parents = ListItems(a[3], parentCount);
    // One query runs per parent, and a single hit is enough. Suffixes "1~2" with parents "10~20"
    // look for MPARENT1 = 10 and then MPARENT2 = 20. A parent without a suffix of its own uses
    // plain MPARENT.
    for (int i = 0; i < parentCount; ++i) {
        const QString suffix = i < suffixes.size() ? suffixes.at(i).trimmed() : QString();
        const QString parentColumn = SqlDialect::quoteIdent(QStringLiteral("MPARENT") + suffix);
        query->Close();
        query->SetSQL(QStringLiteral("select ") + idColumn + QStringLiteral(" from ") + tableName
                      + QStringLiteral(" where ") + parentColumn + QStringLiteral(" = :parent"));
        query->ParamByName(QStringLiteral("parent")).SetAsString(i < parents.size() ? parents.at(i) : QString());
        query->Open();
        for (query->First(); !query->Eof(); query->Next())
            if (query->Fields(0).AsString().trimmed() == value) {
                // The query object outlives this call, so it is closed on the early return as
                // well.
                query->Close();
                return T;
            }
        query->Close();
    }
    return F;
}

// ---------------------------------------------------------------------------------------------------------------
// Text, numbers and lists

QString TKorvexEVAL::FnTrimVal(const TParamArray &a)
{
    return a[0].trimmed();
}

QString TKorvexEVAL::FnGetInteger(const TParamArray &a)
{
    // Cuts towards zero instead of rounding: 2.9 gives 2 and -2.9 gives -2.
    return NumberText(std::trunc(TextToFloat(a[0])));
}

QString TKorvexEVAL::FnGetLength(const TParamArray &a)
{
    return QString::number(a[0].size());
}

QString TKorvexEVAL::FnGetMod(const TParamArray &a)
{
    const qint64 x = TextToInt(a[0]);
    const qint64 y = TextToInt(a[1]);
    // Whole-number division by zero is undefined in C++, so it is refused here. Otherwise the
    // result takes the sign of the first operand: -7 by 3 gives -1.
    if (y == 0)
        throw Exception(QStringLiteral("Division by zero"));
    // Every remainder by -1 is 0; the machine's division traps on the smallest whole number by -1.
    return QString::number(y == -1 ? 0 : x % y);
}

// The two-character counter of the level: the low character counts 1 to 255 and carries into the high one.
QString TKorvexEVAL::FnMakeTreeId(const TParamArray &a)
{
    QString id = a[0];
    const qint64 level = Whole(a[1]);
    // Each level owns two characters, counted from 0: level 1 has 0 and 1, level 2 has 2 and 3.
    const qint64 high = 2 * level - 2;
    const qint64 low = 2 * level - 1;       // 64 bits: twice a large level does not overflow
    // The identifier must already hold both characters of the level; this test keeps the accesses
    // below inside the text.
    if (level < 1 || low >= id.size())
        throw Exception(QStringLiteral("Tree identifier has no level %1").arg(level));
    int code = id.at(low).unicode() + 1;
    // Carry: with high 1 and low 255 the sum is 256, so high becomes 2 and low restarts, first as
    // 0 and then as 1. Code 0 is therefore not written as a low character.
    if (code > 255) {
        code = 0;
        id[high] = QChar(char16_t(id.at(high).unicode() + 1));
    }
    if (code == 0)
        code = 1;
    id[low] = QChar(char16_t(code));
    return id;
}

QString TKorvexEVAL::FnIncludes(const TParamArray &a)
{
    // The first argument names a variable; its value is compared with the list items trimmed and
    // without regard to case.
    const QString value = GetVariable(a[0]).trimmed().toLower();
    int count = 0;
    const QStringList items = ListItems(a[1], count);
    for (int i = 0; i < count && i < items.size(); ++i)
        if (items.at(i).trimmed().toLower() == value)
            return T;
    return F;
}

QString TKorvexEVAL::FnExcludes(const TParamArray &a)
{
    // Takes the same arguments as FnIncludes and gives the exact opposite, so a change to the
    // matching there applies here too.
    return FnIncludes(a) == T ? F : T;
}

QString TKorvexEVAL::FnFindAndReplace(const TParamArray &a)
{
    // QString::replace with an empty search text would insert the replacement around every
    // character, so the text is returned unchanged.
    if (a[1].isEmpty())
        return a[0];
    return QString(a[0]).replace(a[1], a[2], Qt::CaseSensitive);
}

QString TKorvexEVAL::FnPad(const TParamArray &a)
{
    // Only the first character of the third argument is used for filling; when that argument is
    // empty the text stays as it is.
    const int width = BuiltWidth(a[1]);
    return a[2].isEmpty() ? a[0] : TEVAL::PadRight(a[0], width, a[2].front());
}

QString TKorvexEVAL::FnLeftPad(const TParamArray &a)
{
    const int width = BuiltWidth(a[1]);
    return a[2].isEmpty() ? a[0] : TEVAL::PadLeft(a[0], width, a[2].front());
}

// Arguments: amount, decimals, separators flag, grouping flag, negative word, positive word.
QString TKorvexEVAL::FnFormatAmount(const TParamArray &a)
{
    const double x = TextToFloat(a[0]);
    const QString text = AmountDigits(a[0], x, a[1], a[2], a[3]);
    // The word "br" in either place selects brackets for negative amounts: -1234.5 with 2 decimals
    // gives "(1234.50)", and a positive amount stands bare. Here "br" must be in lower case.
    if (a[4] == u"br" || a[5] == u"br")
        return x < 0 ? u'(' + text + u')' : text;
    // Zero takes the positive word. Trimming removes the blank that is left when the chosen word
    // is empty.
    return (text + u' ' + (x >= 0 ? a[5] : a[4])).trimmed();
}

// Arguments: amount, decimals, separators flag, grouping flag, account kind, word. Assets and expenses mark a
// negative balance, liabilities and income a positive one.
QString TKorvexEVAL::FnFormatAccAmount(const TParamArray &a)
{
    const double x = TextToFloat(a[0]);
    const QString text = AmountDigits(a[0], x, a[1], a[2], a[3]);
    const QString kind = a[4].trimmed().toLower();
    // Zero is not marked for any kind. An amount of -50 is marked for kind "a" but not for "l",
    // where it appears as plain digits without a sign.
    const bool marked = ((kind == u"a" || kind == u"e") && x < 0) || ((kind == u"l" || kind == u"i") && x > 0);
    if (!marked)
        return text;
    // Unlike in FnFormatAmount, "br" is recognised in any case, and any other word is appended in
    // lower case.
    if (a[5].compare(u"br", Qt::CaseInsensitive) == 0)
        return u'(' + text + u')';
    return text + u' ' + a[5].toLower();
}

// ---------------------------------------------------------------------------------------------------------------
// Opening balances of the account master

namespace {
// Names the field that holds the debit or credit word for an amount field. Names match in lower
// case only, and the callers test for the empty answer that other fields give.
QString DebitCreditField(const QString &field)
{
    if (field == u"mb1opbal")
        return QStringLiteral("dbcr");
    if (field == u"mnopbal")
        return QStringLiteral("dbcrnative");
    return {};
}
} // namespace

QString TKorvexEVAL::FnAcTreeOpBal(const TParamArray &a)
{
    const QString &field = a[0];
    const QString dbcrField = DebitCreditField(field);
    const QString dbrep = GetVariable(QStringLiteral("dbrep"));
    const QString crrep = GetVariable(QStringLiteral("crrep"));
    // The mode picks the conversion between a signed balance and an amount with a debit or credit
    // word. "s" builds the sign from the word, "l" splits the sign off into the word, "i" sets the
    // word from the sign, and any other mode answers the number in the cell.
    const QString mode = GetVariable(QStringLiteral("onsave")).toLower();

    double x = 0;
    if (InStore()) {
        // A field without a record in row 1 leaves the balance at 0.
        if (const TFieldRec *rec = StoreRecord(field, 1))
            x = LenientNumber(rec->Value);
    } else {
        x = LenientNumber(CellText(field, 1));
    }
    // Stays null without a store, or for a field that has no debit/credit field; mode "l" relies
    // on that before it writes.
    TFieldRec *dbcr = Store && !dbcrField.isEmpty() ? StoreRecord(dbcrField, 1) : nullptr;
    const QString dbcrValue = dbcr ? dbcr->Value : QString();

    double answer;
    if (mode == u"i") {
        answer = x;
        // Zero counts as debit here, so the word is set even when no balance was entered.
        if (!dbcrField.isEmpty())
            BoundStore().StoreField(dbcrField, u'c', 1, x >= 0 ? dbrep : crrep);
    } else if (mode == u"s") {
        // The words are compared without regard to case. An amount of 500 with the debit word
        // stays 500, and with the credit word it becomes -500.
        answer = dbcrValue.toLower() != dbrep.toLower() ? -x : std::fabs(x);
    } else if (mode == u"l") {
        answer = std::fabs(x);
        // Only an empty word is filled in: a balance of -500 answers 500 and sets the credit word.
        // A word already there is kept.
        if (dbcr && dbcrValue.isEmpty())
            dbcr->Value = x < 0 ? crrep : dbrep;
    } else {
        const QString text = CellText(field, 1);
        answer = text.isEmpty() ? 0 : TextToFloat(text);
        if (field == u"mb1opbal" && GetVariable(QStringLiteral("recordid")) == u"0"
            && LenientNumber(CellText(QStringLiteral("mnopbal"), 1)) == 0 && OnSetCell)
            OnSetCell(field, 1, text);
    }
    return CurrencyText(answer);
}

QString TKorvexEVAL::FnValidateOpBal(const TParamArray &a)
{
    // The answer is T when the balance is acceptable, otherwise the message that says why not.
    const QString &field = a[0];
    const QString mode = GetVariable(QStringLiteral("onsave")).toLower();
    const bool group = GetVariable(QStringLiteral("mstatus")).toLower() == u"g";
    if (mode == u"l" || mode == u"i")
        return T;
    if (mode == u"s") {
        // FnFieldChanged takes its arguments as an expression would pass them, so the field name
        // and row 1 are packed as texts.
        TParamArray changed;
        changed[0] = field;
        changed[1] = QStringLiteral("1");
        if (group && FnFieldChanged(changed) == T)
            return QStringLiteral("Cannot modify opening balance for groups");
        return T;
    }
    const QString text = GetVariable(field);
    const double x = text.trimmed().isEmpty() ? 0 : TextToFloat(text);
    // Refused for every account, group or not: debit or credit is held in a field of its own and
    // not in the sign.
    if (x < 0)
        return QStringLiteral("Cannot enter negative values");
    const bool isNew = GetVariable(QStringLiteral("recordid")) == u"0";
    // A new group may carry only a balance of 0.
    if (group && isNew && x != 0)
        return QStringLiteral("Cannot enter opening balance for groups");
    const double loaded = Store ? LenientNumber(Store->GetOldFieldValue(field, 1)) : 0;
    // The loaded balance may be signed while the entered one is not, hence the absolute value: 500
    // against a loaded -500 counts as unchanged. Without a store the comparison is with 0.
    if (x != std::fabs(loaded) && group)
        return QStringLiteral("Cannot modify opening balance for groups");
    const QString dbcrField = DebitCreditField(field);
    // Reached only when the checks above have passed. An empty debit/credit word gets its default
    // from the account kind: debit for "a" and "e", credit for "i" and "l". Any other kind leaves
    // it empty, and a word already chosen is not replaced.
    if (!dbcrField.isEmpty() && CellText(dbcrField, 1).isEmpty() && OnSetCell) {
        const QString kind = CellText(QStringLiteral("malie"), 1).trimmed().toLower();
        if (kind == u"a" || kind == u"e")
            OnSetCell(dbcrField, 1, GetVariable(QStringLiteral("dbrep")));
        else if (kind == u"i" || kind == u"l")
            OnSetCell(dbcrField, 1, GetVariable(QStringLiteral("crrep")));
    }
    return T;
}
